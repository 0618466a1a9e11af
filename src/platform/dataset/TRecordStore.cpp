/*
 * Holds a dataset's records column by column along with the natural order, the free slots and the
 * auto-increment counter. Every change follows one path: CheckChangesAllowed refuses it during a
 * filter pass, cursors get BeforeRecordChange, the order or columns change, then cursors get
 * AfterRecordChange. The file reader fills columns through LoadColumn and must then call
 * FinishLoad to set the slot count, order and counter.
 */
#include "platform/dataset/TRecordStore.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include "platform/dataset/EDataSetError.h"
#include "platform/dataset/TCursorView.h"

TRecordStore::TRecordStore(const TFieldDefs& fieldDefs) : FFieldDefs(fieldDefs)
{
    // Validation runs before any column exists, so a bad list raises without building anything.
    FFieldDefs.Validate();
    FAutoIncField = FFieldDefs.AutoIncField();
    for (int i = 0; i < FFieldDefs.Count(); ++i)
        FColumns.emplace_back(FFieldDefs[i].DataType);
}

quint32 TRecordStore::InsertRecord(std::vector<TFieldValue>& values, std::size_t orderPos)
{
    CheckChangesAllowed();
    // The counter starts at 1 and is checked before use, so the largest value handed out is one
    // below qint32's maximum. It is written into the caller's Values, replacing whatever that
    // field held.
    if (FAutoIncField >= 0) {
        if (FNextAutoInc == std::numeric_limits<qint32>::max())
            throw EDataSetError(QStringLiteral("The auto-increment field has run out of values"));
        values[static_cast<std::size_t>(FAutoIncField)] = FNextAutoInc++;
    }
    quint32 slot;
    // The most recently freed slot is reused first; only when none is free do all columns grow by
    // one slot.
    if (!FFreeSlots.empty()) {
        slot = FFreeSlots.back();
        FFreeSlots.pop_back();
    } else {
        if (FSlotCount == std::numeric_limits<quint32>::max())
            throw EDataSetError(QStringLiteral("The dataset is full"));
        slot = static_cast<quint32>(FSlotCount++);
        for (TFieldColumn& column : FColumns)
            column.Resize(FSlotCount);
    }
    // Values are stored before the notifications, but the slot enters the natural order only
    // between them, so cursors see it placed only after NotifyBefore.
    for (std::size_t i = 0; i < FColumns.size(); ++i)
        FColumns[i].SetValue(slot, values[i]);
    const TRecordChange change{TRecordChange::rcInsert, slot, orderPos, 0};
    NotifyBefore(change);
    FOrder.insert(FOrder.begin() + static_cast<std::ptrdiff_t>(orderPos), slot);
    NotifyAfter(change);
    return slot;
}

void TRecordStore::UpdateRecord(quint32 slot, const std::vector<TFieldValue>& values)
{
    CheckChangesAllowed();
    std::uint64_t changed = 0;
    // Example: when fields 0 and 2 differ the mask is 5; an update that changes nothing returns
    // without telling any cursor.
    for (std::size_t i = 0; i < FColumns.size(); ++i)
        if (FColumns[i].Value(slot) != values[i])
            changed |= std::uint64_t(1) << i;
    if (changed == 0)
        return;
    const TRecordChange change{TRecordChange::rcUpdate, slot, 0, changed};
    NotifyBefore(change);
    // Cursors are told while the record still has its old values, and only the changed columns are
    // written.
    for (std::size_t i = 0; i < FColumns.size(); ++i)
        if (changed & (std::uint64_t(1) << i))
            FColumns[i].SetValue(slot, values[i]);
    NotifyAfter(change);
}

void TRecordStore::DeleteRecord(quint32 slot)
{
    CheckChangesAllowed();
    // The slot must be in the natural order; its position there is found by a linear search and
    // reported to the cursors.
    const auto found = std::find(FOrder.begin(), FOrder.end(), slot);
    const TRecordChange change{TRecordChange::rcDelete, slot,
                               static_cast<std::size_t>(found - FOrder.begin()), 0};
    NotifyBefore(change);
    FOrder.erase(found);
    // Clearing the columns frees the slot's text characters and leaves it null for its next
    // record.
    for (TFieldColumn& column : FColumns)
        column.SetValue(slot, TFieldValue());
    FFreeSlots.push_back(slot);
    NotifyAfter(change);
}

std::vector<TFieldValue> TRecordStore::RecordValues(quint32 slot) const
{
    std::vector<TFieldValue> values;
    values.reserve(FColumns.size());
    for (const TFieldColumn& column : FColumns)
        values.push_back(column.Value(slot));
    return values;
}

void TRecordStore::FinishLoad(std::size_t recordCount, qint32 nextAutoInc)
{
    // The columns must already hold recordCount slots; the natural order becomes slot order, e.g.
    // {0, 1, 2} for three records.
    FSlotCount = recordCount;
    FOrder.resize(recordCount);
    std::iota(FOrder.begin(), FOrder.end(), quint32(0));
    FNextAutoInc = nextAutoInc;
}

void TRecordStore::Attach(TCursorView* cursor)
{
    // The store keeps only the pointer and calls it on every change, so a cursor must Detach
    // before it is destroyed.
    FCursors.push_back(cursor);
}

void TRecordStore::Detach(TCursorView* cursor)
{
    std::erase(FCursors, cursor);
}

void TRecordStore::CheckChangesAllowed() const
{
    // The count allows nested passes; changes are refused until every BeginFilterPass has had its
    // EndFilterPass.
    if (FFilterPasses > 0)
        throw EDataSetError(QStringLiteral("Records cannot be changed while a filter is being applied"));
}

void TRecordStore::NotifyBefore(const TRecordChange& change)
{
    for (TCursorView* cursor : FCursors)
        cursor->BeforeRecordChange(change);
}

void TRecordStore::NotifyAfter(const TRecordChange& change)
{
    for (TCursorView* cursor : FCursors)
        cursor->AfterRecordChange(change);
}
