#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/dataset/TDataSetIndex.h"
#include "platform/dataset/TRecordStore.h"

// One cursor's view of a record store: its indexes, its active order (an index or the natural
// order), its filtered rows and its current row. Rows are addressed by zero-based position in the
// current order, in O(1). The view follows every change of the store, whichever cursor made it:
// a new record is visible until the next filter pass, a deleted one is gone, an edited one moves
// to its new place in the order; the current record stays current (when it is deleted, the record
// that takes its place becomes current).
class TCursorView
{
public:
    explicit TCursorView(std::shared_ptr<TRecordStore> store);
    ~TCursorView();
    TCursorView(const TCursorView&) = delete;
    TCursorView& operator=(const TCursorView&) = delete;

    TRecordStore& Store() const { return *FStore; }
    const std::shared_ptr<TRecordStore>& SharedStore() const { return FStore; }

    void AddIndex(TIndexDef def); // raises EDataSetError when the name is taken or the field unknown
    void SetActiveIndex(const QString& name); // empty: natural order
    const TDataSetIndex* ActiveIndex() const { return FActiveIndex; }

    // Runs Accept once for every record, in the current order, and keeps those it accepts. When
    // Accept raises, the view stays as it was.
    void ApplyFilter(const std::function<bool(quint32 slot)>& accept);
    void ClearFilter();
    bool Filtered() const { return FFiltered; }

    const std::vector<quint32>& Rows() const { return FFiltered ? FFilteredRows : Order(); }
    std::size_t Count() const { return Rows().size(); }
    std::ptrdiff_t Row() const { return FRow; } // -1 when there are no rows
    void SetRow(std::ptrdiff_t row) { FRow = row; }
    std::optional<quint32> CurrentSlot() const;

    // Row positions; Count() when there is none.
    std::size_t FindKey(const TFieldValue& key) const; // the first row with this key of the active index
    std::size_t Locate(int field, const TFieldValue& value) const; // the first row with this value
    std::size_t RowOf(quint32 slot, std::ptrdiff_t hint) const;    // hint: the row it was last seen at

    // The slot's place in the natural order.
    std::size_t OrderPosOf(quint32 slot) const;

    // Watches one record (the one being edited) for deletion by any cursor.
    void Watch(std::optional<quint32> slot);
    bool WatchedRecordDeleted() const { return FWatchedDeleted; }

    void BeforeRecordChange(const TRecordChange& change);
    void AfterRecordChange(const TRecordChange& change);

private:
    const std::vector<quint32>& Order() const
    {
        return FActiveIndex ? FActiveIndex->Slots() : FStore->Order();
    }
    bool Affects(const TDataSetIndex& index, const TRecordChange& change) const;
    void RebuildFilteredRows();
    void KeepRecord(std::optional<quint32> slot, std::ptrdiff_t hint);

    std::shared_ptr<TRecordStore> FStore;
    std::vector<std::unique_ptr<TDataSetIndex>> FIndexes;
    TDataSetIndex* FActiveIndex = nullptr;
    bool FFiltered = false;
    std::vector<bool> FVisible;         // by slot; kept only while filtered
    std::vector<quint32> FFilteredRows; // the visible slots in the current order
    std::ptrdiff_t FRow = -1;
    std::optional<quint32> FKeptSlot; // between BeforeRecordChange and AfterRecordChange
    std::ptrdiff_t FKeptRow = -1;
    std::optional<quint32> FWatched;
    bool FWatchedDeleted = false;
};
