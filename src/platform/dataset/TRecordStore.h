#pragma once

#include <cstdint>
#include <vector>

#include "platform/dataset/TFieldColumn.h"
#include "platform/dataset/TFieldDef.h"

class TCursorView;

// One change of a record, as told to every cursor over the store: once before the store changes
// (the record still has its old values and its old place) and once after.
struct TRecordChange
{
    enum TKind
    {
        rcInsert,
        rcUpdate,
        rcDelete,
    };
    TKind Kind;
    quint32 Slot;
    std::size_t OrderPos;        // rcInsert: its place in the natural order; rcDelete: the place it had
    std::uint64_t ChangedFields; // rcUpdate: bit i set when field i changed
};

// The records of a dataset, shared by the dataset and its cursor clones. A record lives in a slot
// (an index into every column) for as long as it exists; slots of deleted records are reused. The
// natural order is the order of the records when no index is active and the order of the file.
// The store tells each attached cursor about every change; it refuses changes while one of its
// cursors runs a filter pass. Like the datasets over it, it is used on one thread at a time.
class TRecordStore
{
public:
    explicit TRecordStore(const TFieldDefs& fieldDefs); // validates them
    TRecordStore(const TRecordStore&) = delete;
    TRecordStore& operator=(const TRecordStore&) = delete;

    const TFieldDefs& FieldDefs() const { return FFieldDefs; }
    const TFieldColumn& Column(int field) const { return FColumns[static_cast<std::size_t>(field)]; }
    const std::vector<quint32>& Order() const { return FOrder; }
    std::size_t SlotCount() const { return FSlotCount; }
    qint32 NextAutoInc() const { return FNextAutoInc; }

    // Adds a record at OrderPos of the natural order, filling the auto-increment field of Values.
    // Returns its slot.
    quint32 InsertRecord(std::vector<TFieldValue>& values, std::size_t orderPos);
    void UpdateRecord(quint32 slot, const std::vector<TFieldValue>& values);
    void DeleteRecord(quint32 slot);
    std::vector<TFieldValue> RecordValues(quint32 slot) const;

    // The file reader's way in: the records of a file, in natural order, and the next
    // auto-increment value.
    TFieldColumn& LoadColumn(int field) { return FColumns[static_cast<std::size_t>(field)]; }
    void FinishLoad(std::size_t recordCount, qint32 nextAutoInc);

    void Attach(TCursorView* cursor);
    void Detach(TCursorView* cursor);
    void BeginFilterPass() { ++FFilterPasses; }
    void EndFilterPass() { --FFilterPasses; }

private:
    void CheckChangesAllowed() const;
    void NotifyBefore(const TRecordChange& change);
    void NotifyAfter(const TRecordChange& change);

    TFieldDefs FFieldDefs;
    std::vector<TFieldColumn> FColumns;
    std::vector<quint32> FOrder; // slots of all records in natural order
    std::vector<quint32> FFreeSlots;
    std::size_t FSlotCount = 0;
    int FAutoIncField = -1;
    qint32 FNextAutoInc = 1;
    std::vector<TCursorView*> FCursors;
    int FFilterPasses = 0;
};
