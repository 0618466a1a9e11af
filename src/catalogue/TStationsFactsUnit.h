#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include <QString>
#include <QStringView>

#include "catalogue/TRadiostationParamsArrayUnit.h"
#include "platform/dataset/TDataSet.h"

// What the stations filter's record test needs of one station: the positions of its country and
// genre in the lists, which bitrate ranges it lies in and how many of its bitrates each range counts,
// and its lower-cased title.
struct TStationFacts
{
    std::int32_t Country = -1;
    std::int32_t Genre = -1;
    std::array<std::uint16_t, 3> RangeCounts{}; // bitrates counted in each range (the first holding it)
    std::uint8_t RangeHits = 0;                 // bit i: some bitrate lies in range i
    bool Known = false;
    std::uint32_t TitleOffset = 0;
    std::uint32_t TitleLength = 0;
};

// The lists a station's facts refer to.
struct TStationFactsLists
{
    const TCountriesArray& Countries;
    const TGenresArray& Genres;
    const TBitratesArray& Bitrates;
};

// Works out the facts of one station from its field texts; the lower-cased title is appended to
// titles (TitleOffset/TitleLength say where).
TStationFacts ComputeStationFacts(QStringView title, QStringView country, QStringView genre, QStringView bitrates,
                                  const TStationFactsLists& lists, QString& titles);

// The facts of every station of the catalogue, worked out once when the catalogue's accessor is
// made. The catalogue's titles, countries, genres and bitrates do not change while it is open (only
// the chosen bitrate does), so the facts stay valid; a record that was not there at the start gets
// its facts the first time it is tested. Used on the user-interface thread.
class TStationsFacts
{
public:
    // Reads every record of the catalogue through a cursor of its own.
    TStationsFacts(TDataSet& catalogue, const TStationFactsLists& lists);

    // The facts of the record under test in the catalogue.
    const TStationFacts& Current();
    QStringView Title(const TStationFacts& facts) const
    {
        return QStringView(FLowerTitles).mid(facts.TitleOffset, facts.TitleLength);
    }

private:
    TStationFacts& Slot(std::int32_t aid);
    TStationFacts ComputeCurrent();

    TStationFactsLists FLists;
    TField& FAID;
    TField& FTitle;
    TField& FCountry;
    TField& FGenre;
    TField& FBitrates;
    // AIDs are the catalogue's running numbers, so a vector holds them; an AID far beyond the record
    // count (a strange file) goes to the map instead of growing the vector.
    std::int32_t FAIDLimit = 0;
    std::vector<TStationFacts> FByAID;
    std::unordered_map<std::int32_t, TStationFacts> FOutliers;
    QString FLowerTitles; // every title, lower-cased, one after another
};
