/*
 * Runs the stations and history filters. A setter stores a choice, marks which facets to recount
 * and starts a single-shot timer; when the timer fires, ApplyFilter zeroes the counted facets and
 * re-filters the mapped dataset, whose callback OnFilterRecord decides each record and adds to the
 * counters. Each facet's counter counts the records that pass every test except its own.
 * TStationsFilter uses precomputed facts once PrepareCatalogueFacts has run and otherwise works
 * each record out on every pass, while THistoryStationsFilter always works each record out.
 */
#include "catalogue/TStationsFilterUnit.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "catalogue/TLumetraDBDataUnit.h"
#include "catalogue/TStationsFactsUnit.h"

namespace {

constexpr int KFilterDelayMs = 250;

} // namespace

QString LowerTitle(const QString& text)
{
    return text.toLower();
}

TCustomFilter::TCustomFilter()
{
    // Single-shot, so nothing is applied again without a new Filter call.
    FFilterTimer.setSingleShot(true);
    FFilterTimer.setTimerType(Qt::PreciseTimer);
    FFilterTimer.setInterval(KFilterDelayMs);
    QObject::connect(&FFilterTimer, &QTimer::timeout, [this] { ApplyFilter(); });
}

TCustomFilter::~TCustomFilter() = default;

void TCustomFilter::Filter()
{
    FFilterTimer.start(); // restarts a running timer
}

void TCustomFilter::DataFiltered()
{
    if (FOnDataFiltered)
        FOnDataFiltered();
}

void TCustomFilter::ApplyToDataSet(TDataSet& dataSet)
{
    if (!dataSet.Active())
        return;
    // Switching the filter off and on makes the dataset run the record test over every record
    // again, even if it was already filtered.
    dataSet.SetFiltered(false);
    dataSet.SetFiltered(true);
    DataFiltered();
}

TCustomStationsFilter::TCustomStationsFilter(TCustomLumetraDBData& parent) : FParent(parent) {}

TCustomStationsFilter::~TCustomStationsFilter() = default;

void TCustomStationsFilter::InstallRecordTest()
{
    FParent.MappedDB().SetOnFilterRecord([this](TDataSet& dataSet, bool& accept) { OnFilterRecord(dataSet, accept); });
}

void TCustomStationsFilter::ApplyFilter()
{
    ResetCountedFacets();
    ApplyToDataSet(FParent.MappedDB());
}

void TCustomStationsFilter::ResetCountedFacets()
{
    // A chosen facet's counters are not zeroed, so its counts from an earlier pass survive.
    if (IfCountCountries)
        FParent.Countries().ResetCounters();
    if (IfCountGenres)
        FParent.Genres().ResetCounters();
}

void TCustomStationsFilter::RefreshCounters()
{
    ResetOwnFacet();
    ResetCountries();
    ResetGenres();
    Filter();
}

void TCustomStationsFilter::ResetCountries()
{
    FParent.Countries().ResetCounters();
    IfCountCountries = true;
}

void TCustomStationsFilter::ResetGenres()
{
    FParent.Genres().ResetCounters();
    IfCountGenres = true;
}

void TCustomStationsFilter::SetTitleFilter(const QString& value)
{
    if (value == FTitleFilter)
        return;
    FTitleFilter = value;
    FLowerTitleFilter = LowerTitle(value);
    ResetOwnFacet();
    ResetCountries();
    ResetGenres();
    Filter();
}

void TCustomStationsFilter::SetCountryID(int value)
{
    if (value == FCountryID)
        return;
    FCountryID = value;
    ResetOwnFacet();
    ResetGenres();
    // Country counts ignore the country choice, so they stay as they are and are not counted
    // again; genre counts depend on the country and are redone.
    IfCountCountries = false;
    if (FOnCountryIDSet)
        FOnCountryIDSet();
    Filter();
}

void TCustomStationsFilter::SetGenreID(int value)
{
    if (value == FGenreID)
        return;
    FGenreID = value;
    ResetOwnFacet();
    ResetCountries();
    IfCountGenres = false;
    if (FOnGenreIDSet)
        FOnGenreIDSet();
    Filter();
}

void TCustomStationsFilter::SetOwnFacetChoice(int& choice, bool& countOwnFacet, int value)
{
    if (value == choice)
        return;
    choice = value;
    ResetCountries();
    ResetGenres();
    // The own facet keeps its counters and is not recounted, in the same way as the country and
    // genre setters.
    countOwnFacet = false;
    Filter();
}

bool TCustomStationsFilter::IsInCatalogue()
{
    return FParent.GoToRecord(0);
}

void TCustomStationsFilter::ExcludeMissingRecord()
{
    // The temporary test accepts only records whose station is in the catalogue; after one
    // application the full record test is installed again.
    FParent.MappedDB().SetOnFilterRecord([this](TDataSet&, bool& accept) { accept = IsInCatalogue(); });
    TCustomStationsFilter::ApplyFilter();
    InstallRecordTest();
}

TStationsFilter::TStationsFilter(TLumetraDBData& parent) : TCustomStationsFilter(parent), FData(parent)
{
    InstallRecordTest();
}

TStationsFilter::~TStationsFilter() = default;

void TStationsFilter::PrepareCatalogueFacts()
{
    // The facts read the mapped dataset's records as they are now; until this runs, FFacts is null
    // and each pass works out every record again.
    FFacts = std::make_unique<TStationsFacts>(FData.MappedDB(), Lists());
}

TStationFactsLists TStationsFilter::Lists()
{
    return {FData.Countries(), FData.Genres(), FData.Bitrates()};
}

void TStationsFilter::ResetCountedFacets()
{
    TCustomStationsFilter::ResetCountedFacets();
    if (IfCountBitrates)
        FData.Bitrates().ResetCounters();
}

void TStationsFilter::ResetOwnFacet()
{
    FData.Bitrates().ResetCounters();
    IfCountBitrates = true;
}

void TStationsFilter::SetBitrateID(int value)
{
    SetOwnFacetChoice(FBitrateID, IfCountBitrates, value);
}

void TStationsFilter::OnFilterRecord(TDataSet&, bool& accept)
{
    accept = false;
    // With a catalogue clone, a record whose station is not in the catalogue is rejected before
    // anything is counted.
    if (FStationsDBClone && !IsInCatalogue())
        return;
    TStationFacts computed;
    const TStationFacts* found = nullptr;
    QStringView title;
    if (FFacts) {
        found = &FFacts->Current();
        title = FFacts->Title(*found);
    } else {
        // Cleared first so that it holds only this record's lowered title.
        FScratchTitle.clear();
        computed = ComputeStationFacts(FData.GetTitle(-1), FData.GetCountry(-1), FData.GetGenre(-1),
                                       FData.GetBitrates(-1), Lists(), FScratchTitle);
        found = &computed;
        title = FScratchTitle;
    }
    const TStationFacts& facts = *found;

    const bool t = FLowerTitleFilter.isEmpty() || title.contains(FLowerTitleFilter);
    const bool c = FCountryID == -1 || facts.Country == FCountryID;
    const bool g = FGenreID == -1 || facts.Genre == FGenreID;
    // RangeHits has eight bits, so an ID outside 0 to 7 rejects every record instead of shifting
    // too far.
    const bool b = FBitrateID == -1 || (FBitrateID >= 0 && FBitrateID < 8 && (facts.RangeHits >> FBitrateID & 1u));
    // With a genre chosen, a record that passes the title, genre and bitrate tests adds 1 to its
    // own country even when another country is chosen: that is the count this country would show.
    if (t && IfCountCountries && g && b && facts.Country >= 0)
        ++FData.Countries().Items(facts.Country).Counter;
    if (t && IfCountGenres && c && b && facts.Genre >= 0)
        ++FData.Genres().Items(facts.Genre).Counter;
    // Bitrate counters add the record's per-range counts, so a station with two bitrates in one
    // range adds 2 there.
    if (t && IfCountBitrates && c && g)
        for (int i = 0; i < FData.Bitrates().Count(); ++i)
            FData.Bitrates().Items(i).Counter += facts.RangeCounts[static_cast<std::size_t>(i)];
    accept = t && c && g && b;
}

THistoryStationsFilter::THistoryStationsFilter(TLumetraHistoryDBData& parent)
    : TCustomStationsFilter(parent), FData(parent)
{
    InstallRecordTest();
}

void THistoryStationsFilter::ResetCountedFacets()
{
    TCustomStationsFilter::ResetCountedFacets();
    if (IfCountTimes)
        FData.Times().ResetCounters();
}

void THistoryStationsFilter::ResetOwnFacet()
{
    FData.Times().ResetCounters();
    IfCountTimes = true;
}

void THistoryStationsFilter::SetTimeID(int value)
{
    SetOwnFacetChoice(FTimeID, IfCountTimes, value);
}

void THistoryStationsFilter::OnFilterRecord(TDataSet& dataSet, bool& accept)
{
    accept = false;
    if (!IsInCatalogue())
        return;
    const QDate today = QDate::currentDate();
    const TDateTime played = dataSet.FieldByName(u"LastPlayDateTime").AsDateTime();
    // A country or genre that is not in its list gives -1 and counts in no facet.
    const int country = FData.Countries().IndexOfEncodedValue(FData.GetCountry(-1));
    const int genre = FData.Genres().IndexOfEncodedValue(FData.GetGenre(-1));
    const bool t = FLowerTitleFilter.isEmpty() || LowerTitle(FData.GetTitle(-1)).contains(FLowerTitleFilter);
    const bool c = FCountryID == -1 || country == FCountryID;
    const bool g = FGenreID == -1 || genre == FGenreID;
    // The time ID is checked against the list's size before Items is called, so an out-of-range
    // choice rejects every record.
    const bool m = FTimeID == -1 || (FTimeID >= 0 && FTimeID < FData.Times().Count() &&
                                     FData.Times().Items(FTimeID).IsAcceptValue(played, today));
    if (t && IfCountCountries && g && m && country >= 0)
        ++FData.Countries().Items(country).Counter;
    if (t && IfCountGenres && c && m && genre >= 0)
        ++FData.Genres().Items(genre).Counter;
    // Each range that accepts the play gets 1, so one record can count in today, this week and
    // this month.
    if (t && IfCountTimes && c && g)
        FData.Times().CountDateTime(played, today);
    accept = t && c && g && m;
}
