#pragma once

#include <memory>

#include <QString>

#include "catalogue/TStationsFilterUnit.h"
#include "platform/dataset/TDataSet.h"

class TLumetraUserStationsData;

// The user stations' title search.
class TUserStationsFilter : public TCustomFilter
{
public:
    explicit TUserStationsFilter(TLumetraUserStationsData& parent);

    void ApplyFilter() override;
    void RefreshCounters() override;
    const QString& TitleFilter() const { return FTitleFilter; }
    void SetTitleFilter(const QString& value);
    void OnFilterRecord(TDataSet& dataSet, bool& accept) const;

private:
    TLumetraUserStationsData& FParent;
    QString FTitleFilter;
    QString FLowerTitleFilter;
};

// The user's own stations (a title and a stream address each): reading, validation, adding,
// changing and deleting. Rows are in the order of adding, narrowed by the title search; record
// numbers are row + 1. Used on the user-interface thread.
class TLumetraUserStationsData
{
public:
    explicit TLumetraUserStationsData(TDataSet& userStationsDB);
    ~TLumetraUserStationsData();

    // Index -1 reads the current record.
    QString GetTitle(int index);
    QString GetStreamURL(int index);

    // Whether the pair may be stored; otherwise false with the localised reason. The row of the
    // station being edited (-1 when adding) is skipped in the uniqueness test, which compares the
    // visible rows only and moves the current record.
    bool IsValidUserStation(const QString& title, const QString& streamURL, int editingStationIndex,
                            QString& errorMessage);
    void Add(const QString& title, const QString& streamURL);
    void Edit(int recNo, const QString& title, const QString& streamURL);
    void Delete(int recNo);

    TUserStationsFilter& UserStationsFilter() { return *FUserStationsFilter; }
    TDataSet& UserStationsDB() { return FUserStationsDB; }
    int RecordCount() const { return FUserStationsDB.RecordCount(); }

private:
    bool IsUniqueStreamURL(const QString& streamURL, int editingStationIndex);

    TDataSet& FUserStationsDB;
    std::unique_ptr<TUserStationsFilter> FUserStationsFilter;
};
