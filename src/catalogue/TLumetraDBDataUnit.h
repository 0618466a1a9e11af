#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QString>

#include "catalogue/TRadiostationParamsArrayUnit.h"
#include "catalogue/TStationsFilterUnit.h"
#include "platform/dataset/TDataSet.h"

// Record accessors: the only way the station lists read and change records. A row Index is the
// zero-based position in the mapped dataset's current (indexed and filtered) order; Index -1 means
// the current record (this is how the filters read the record under test). A DataSet argument names
// the dataset to read from; null means the mapped one. Used on the user-interface thread.

// The favourite marks: one flag per station identifier 0..299999, loaded once per run from
// favourites.db. Identifiers outside that range are never marked and never read as favourites.
class TLumetraGlobalDBData
{
public:
    TLumetraGlobalDBData() = delete;

    static constexpr int KFavouritesCount = 300000;

    // Loads the marks from favourites.db the first time it is called; later calls do nothing.
    static void Initialize();
    static bool IsFavourite(std::int32_t id);
    static void SetFavourite(std::int32_t id, bool favourite);
    static const std::vector<bool>& FavouritesArray();
};

// What favourites and history share: a clone of the catalogue ordered by identifier, from which the
// bitrates are read and to which a chosen bitrate is written. Its record is meaningful only after a
// Find. The identifier index is built by the first Find, not at start: sorting 300,000 keys costs
// tens of milliseconds, and an empty favourites or history list never looks a station up.
class TCatalogueClone
{
public:
    explicit TCatalogueClone(TDataSet& stationsDB);
    TDataSet& DataSet() { return FClone; }
    // Makes the catalogue record with this identifier current in the clone.
    bool Find(const QString& id);

private:
    TDataSet FClone;
    bool FIndexed = false;
};

class TCustomLumetraDBData
{
public:
    TCustomLumetraDBData(TDataSet& stationsDB, TDataSet& favouritesDB, TDataSet& historyDB, TDataSet& mappedDB);
    virtual ~TCustomLumetraDBData();
    TCustomLumetraDBData(const TCustomLumetraDBData&) = delete;
    TCustomLumetraDBData& operator=(const TCustomLumetraDBData&) = delete;

    // Makes record RecNo (1-based) current unless it is 0; whether its station is available, that
    // is, for favourites and history, found in the catalogue (the catalogue clone is then on it).
    bool GoToRecord(int recNo);
    std::int32_t GetAID(int index, TDataSet* dataSet = nullptr);
    QString GetID(int index, TDataSet* dataSet = nullptr);
    QString GetCountry(int index, TDataSet* dataSet = nullptr);
    QString GetGenre(int index, TDataSet* dataSet = nullptr);
    QString GetTitle(int index, TDataSet* dataSet = nullptr);
    // Bitrates belong to the catalogue record: favourites and history read and write them through
    // their catalogue clone.
    QString GetBitrates(int index, TDataSet* dataSet = nullptr);
    QString GetActiveBitrate(int index, TDataSet* dataSet = nullptr);
    void SetActiveBitrate(const QString& value, int index, TDataSet* dataSet = nullptr);

    // Marks the row's station and appends it to the favourites (saved by the favourites' after-post).
    void AddToFavouritesDB(int index);
    // Clears the row's mark and deletes the first favourite with its identifier (in the order the
    // favourites were added), whether or not the favourites list's filter shows it.
    void RemoveFromFavouritesDB(int index);

    TCustomStationsFilter& StationsFilter() { return *FStationsFilter; }
    TCountriesArray& Countries() { return FCountries; }
    TGenresArray& Genres() { return FGenres; }
    const std::vector<bool>& FavouritesArray() const { return TLumetraGlobalDBData::FavouritesArray(); }
    TDataSet& MappedDB() { return FMappedDB; }
    TDataSet& StationsDB() { return FStationsDB; }
    TDataSet& HistoryDB() { return FHistoryDB; }
    // The catalogue clone ordered by identifier (favourites and history); null for the catalogue.
    TDataSet* StationsDBClone();
    // Rows of the mapped dataset as the filter currently leaves them.
    int RecordCount() const { return FMappedDB.RecordCount(); }

protected:
    QString ReadText(const char* fieldName, int index, TDataSet* dataSet);
    QString ReadCatalogueText(const char* fieldName, int index, TDataSet* dataSet);
    void SetStationsFilter(std::unique_ptr<TCustomStationsFilter> filter);
    // For favourites and history: creates the catalogue clone and hides records not in the catalogue.
    void AttachCatalogueClone();

    TDataSet& FStationsDB;
    TDataSet& FFavouritesDB;
    TDataSet& FHistoryDB;
    TDataSet& FMappedDB;
    TCountriesArray FCountries;
    TGenresArray FGenres;

private:
    std::unique_ptr<TCatalogueClone> FClone;
    std::unique_ptr<TCustomStationsFilter> FStationsFilter;
};

// An accessor filtered by title, country, genre and bitrate.
class TLumetraDBData : public TCustomLumetraDBData
{
public:
    TLumetraDBData(TDataSet& stationsDB, TDataSet& favouritesDB, TDataSet& historyDB, TDataSet& mappedDB);

    TBitratesArray& Bitrates() { return FBitrates; }
    TStationsFilter& Filter() { return static_cast<TStationsFilter&>(StationsFilter()); }

private:
    TBitratesArray FBitrates;
};

// The whole catalogue, in catalogue order.
class TLumetraStationsDBData : public TLumetraDBData
{
public:
    TLumetraStationsDBData(TDataSet& stationsDB, TDataSet& favouritesDB, TDataSet& historyDB);
};

// The favourites, newest first; favourites whose station left the catalogue are hidden.
class TLumetraFavouritesDBData : public TLumetraDBData
{
public:
    TLumetraFavouritesDBData(TDataSet& stationsDB, TDataSet& favouritesDB, TDataSet& historyDB);
};

// The history, most recently played first, filtered by title, country, genre and time range.
class TLumetraHistoryDBData : public TCustomLumetraDBData
{
public:
    TLumetraHistoryDBData(TDataSet& stationsDB, TDataSet& favouritesDB, TDataSet& historyDB);

    TDateTime GetLastPlayDateTime(int index);
    // Empties the history, the records the filter hides included, and raises its after-delete
    // event once, so the list refreshes and history.db is saved once.
    void ClearHistory();

    TTimeRangesArray& Times() { return FTimes; }
    THistoryStationsFilter& Filter() { return static_cast<THistoryStationsFilter&>(StationsFilter()); }

private:
    TTimeRangesArray FTimes;
};
