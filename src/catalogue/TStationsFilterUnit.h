#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QString>
#include <QTimer>

#include "platform/dataset/TDataSet.h"

class TCustomLumetraDBData;
class TLumetraDBData;
class TLumetraHistoryDBData;
class TStationsFacts;
struct TStationFactsLists;

// Record filters: the current title search and combo-box choices of one list. A filter decides which
// records are shown and, in the same pass, fills the counters of the parameter lists with the number
// of records each item would leave under the other current choices (faceted counts). Changes are
// applied 250 ms after the last one. Everything runs on the user-interface thread; the timer fires
// through its event loop.

class TCustomFilter
{
public:
    using TNotifyEvent = std::function<void()>;

    TCustomFilter();
    virtual ~TCustomFilter();
    TCustomFilter(const TCustomFilter&) = delete;
    TCustomFilter& operator=(const TCustomFilter&) = delete;

    // Applies the current choices now and raises OnDataFiltered.
    virtual void ApplyFilter() = 0;
    // After a change of the records themselves: resets and recounts every facet, then schedules.
    virtual void RefreshCounters() = 0;
    // Schedules an application 250 ms from now, replacing one already scheduled.
    void Filter();

    void SetOnDataFiltered(TNotifyEvent handler) { FOnDataFiltered = std::move(handler); }
    bool IsScheduled() const { return FFilterTimer.isActive(); }

protected:
    void DataFiltered();
    // A fresh pass of the record test over every record of the dataset, then OnDataFiltered.
    void ApplyToDataSet(TDataSet& dataSet);

private:
    QTimer FFilterTimer;
    TNotifyEvent FOnDataFiltered;
};

// Lower-cases a title or a search text the way every title match does.
QString LowerTitle(const QString& text);

class TCustomStationsFilter : public TCustomFilter
{
public:
    explicit TCustomStationsFilter(TCustomLumetraDBData& parent);
    ~TCustomStationsFilter() override;

    void ApplyFilter() override;
    void RefreshCounters() override;

    const QString& TitleFilter() const { return FTitleFilter; }
    int CountryID() const { return FCountryID; }
    int GenreID() const { return FGenreID; }
    // Each setter does nothing for the current value; otherwise it resets the facets to recount
    // (a choice's own facet keeps its counts) and schedules an application.
    void SetTitleFilter(const QString& value);
    void SetCountryID(int value);
    void SetGenreID(int value);

    void SetOnCountryIDSet(TNotifyEvent handler) { FOnCountryIDSet = std::move(handler); }
    void SetOnGenreIDSet(TNotifyEvent handler) { FOnGenreIDSet = std::move(handler); }

    // The catalogue clone of the favourites and history accessors; null for the whole catalogue.
    void SetStationsDBClone(TDataSet* clone) { FStationsDBClone = clone; }
    // Filters the mapped dataset once so that only records whose station is in the catalogue remain.
    void ExcludeMissingRecord();

    // The record test installed as the mapped dataset's filter callback.
    virtual void OnFilterRecord(TDataSet& dataSet, bool& accept) = 0;

protected:
    // Zeroes the counters of the facets that the next pass counts, so that applying again (without
    // a change in between) counts every record once, not twice.
    virtual void ResetCountedFacets();
    // The descendant's third facet (bitrates or times): reset its counters and count it next pass.
    virtual void ResetOwnFacet() = 0;
    // Sets the third facet's choice: the other facets are recounted, the choice's own is not.
    void SetOwnFacetChoice(int& choice, bool& countOwnFacet, int value);
    void InstallRecordTest();
    void ResetCountries();
    void ResetGenres();
    bool IsInCatalogue();

    TCustomLumetraDBData& FParent;
    TDataSet* FStationsDBClone = nullptr;
    QString FTitleFilter;
    QString FLowerTitleFilter;
    int FCountryID = -1;
    int FGenreID = -1;
    bool IfCountCountries = true;
    bool IfCountGenres = true;

private:
    TNotifyEvent FOnCountryIDSet;
    TNotifyEvent FOnGenreIDSet;
};

// For the whole catalogue and for favourites: title, country, genre and bitrate range.
class TStationsFilter : public TCustomStationsFilter
{
public:
    explicit TStationsFilter(TLumetraDBData& parent);
    ~TStationsFilter() override;

    // Works out what the record test needs of every catalogue record once, so that no application
    // repeats it (the whole catalogue only: its records do not change while it is open).
    void PrepareCatalogueFacts();
    int BitrateID() const { return FBitrateID; }
    void SetBitrateID(int value);

    void OnFilterRecord(TDataSet& dataSet, bool& accept) override;

protected:
    void ResetCountedFacets() override;
    void ResetOwnFacet() override;

private:
    TStationFactsLists Lists();

    TLumetraDBData& FData;
    int FBitrateID = -1;
    bool IfCountBitrates = true;
    std::unique_ptr<TStationsFacts> FFacts; // the whole catalogue only
    QString FScratchTitle;                  // the lower-cased title of the record under test otherwise
};

// For the history: title, country, genre and time range.
class THistoryStationsFilter : public TCustomStationsFilter
{
public:
    explicit THistoryStationsFilter(TLumetraHistoryDBData& parent);

    int TimeID() const { return FTimeID; }
    void SetTimeID(int value);

    void OnFilterRecord(TDataSet& dataSet, bool& accept) override;

protected:
    void ResetCountedFacets() override;
    void ResetOwnFacet() override;

private:

    TLumetraHistoryDBData& FData;
    int FTimeID = -1;
    bool IfCountTimes = true;
};
