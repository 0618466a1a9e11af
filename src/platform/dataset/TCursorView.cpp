/*
 * Keeps one cursor's ordered, optionally filtered list of record slots in step with a shared
 * record store. The view attaches to the store on construction and detaches on destruction.
 * BeforeRecordChange takes changed records out of this view's indexes and remembers the current
 * record. AfterRecordChange puts them back, updates the filter and restores the current row.
 * Rows() is the active index's slots or the natural order, or the filtered subset of either.
 */
#include "platform/dataset/TCursorView.h"

#include <algorithm>

#include "platform/dataset/EDataSetError.h"

TCursorView::TCursorView(std::shared_ptr<TRecordStore> store) : FStore(std::move(store))
{
    FStore->Attach(this);
    FRow = Count() > 0 ? 0 : -1;
}

TCursorView::~TCursorView()
{
    FStore->Detach(this);
}

void TCursorView::AddIndex(TIndexDef def)
{
    for (const auto& index : FIndexes)
        if (index->Def().Name.compare(def.Name, Qt::CaseInsensitive) == 0)
            throw EDataSetError(QStringLiteral("Index '%1' already exists").arg(def.Name));
    // The index is built before it is stored, so a build that raises leaves the index list
    // unchanged.
    auto index = std::make_unique<TDataSetIndex>(*FStore, std::move(def));
    index->Build();
    FIndexes.push_back(std::move(index));
}

void TCursorView::SetActiveIndex(const QString& name)
{
    TDataSetIndex* active = nullptr;
    if (!name.isEmpty()) {
        const auto found = std::find_if(FIndexes.begin(), FIndexes.end(), [&](const auto& index) {
            return index->Def().Name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (found == FIndexes.end())
            throw EDataSetError(QStringLiteral("There is no index '%1'").arg(name));
        active = found->get();
    }
    // The current slot is taken from the old order so the same record stays current in the new
    // one. With hint -1, only row 0 can match among the quick checks.
    const std::optional<quint32> current = CurrentSlot();
    FActiveIndex = active;
    if (FFiltered)
        RebuildFilteredRows();
    KeepRecord(current, -1);
}

void TCursorView::ApplyFilter(const std::function<bool(quint32 slot)>& accept)
{
    const std::vector<quint32>& order = Order();
    std::vector<bool> visible(FStore->SlotCount(), false);
    std::vector<quint32> rows;
    rows.reserve(order.size());
    FStore->BeginFilterPass();
    // visible and rows are local and are swapped in only after every accept call has returned, so
    // a throwing filter leaves the view as it was. The store's filter pass is ended either way.
    try {
        for (const quint32 slot : order)
            if (accept(slot)) {
                visible[slot] = true;
                rows.push_back(slot);
            }
    } catch (...) {
        FStore->EndFilterPass();
        throw;
    }
    FStore->EndFilterPass();
    FVisible = std::move(visible);
    FFilteredRows = std::move(rows);
    FFiltered = true;
    FRow = FFilteredRows.empty() ? -1 : 0;
}

void TCursorView::ClearFilter()
{
    FFiltered = false;
    FVisible = {};
    FFilteredRows = {};
    FRow = Count() > 0 ? 0 : -1;
}

std::optional<quint32> TCursorView::CurrentSlot() const
{
    if (FRow < 0)
        return std::nullopt;
    return Rows()[static_cast<std::size_t>(FRow)];
}

std::size_t TCursorView::FindKey(const TFieldValue& key) const
{
    const std::vector<quint32>& rows = Rows();
    const std::size_t row = FActiveIndex->LowerBound(rows, key);
    // LowerBound gives the first row not before the key, and it counts only if that row matches.
    // With keys 3, 5, 7, key 4 gives row 1, which does not match, so Count() is returned.
    return row < rows.size() && FActiveIndex->Matches(rows[row], key) ? row : rows.size();
}

std::size_t TCursorView::Locate(int field, const TFieldValue& value) const
{
    const std::vector<quint32>& rows = Rows();
    const TFieldColumn& column = FStore->Column(field);
    const auto found = std::find_if(rows.begin(), rows.end(),
                                    [&](quint32 slot) { return column.Compare(slot, value) == 0; });
    return static_cast<std::size_t>(found - rows.begin());
}

std::size_t TCursorView::RowOf(quint32 slot, std::ptrdiff_t hint) const
{
    const std::vector<quint32>& rows = Rows();
    // A record usually stays at or next to where it was last seen, since an insert or delete
    // before it shifts it by one. These three rows are checked before any search.
    for (const std::ptrdiff_t row : {hint, hint - 1, hint + 1})
        if (row >= 0 && static_cast<std::size_t>(row) < rows.size() &&
            rows[static_cast<std::size_t>(row)] == slot)
            return static_cast<std::size_t>(row);
    if (FActiveIndex)
        return FActiveIndex->PositionOf(rows, slot);
    return static_cast<std::size_t>(std::find(rows.begin(), rows.end(), slot) - rows.begin());
}

std::size_t TCursorView::OrderPosOf(quint32 slot) const
{
    const std::vector<quint32>& order = FStore->Order();
    // With no index and no filter the rows are the natural order itself, so the current row
    // already is the order position.
    if (!FActiveIndex && !FFiltered && FRow >= 0 && order[static_cast<std::size_t>(FRow)] == slot)
        return static_cast<std::size_t>(FRow);
    return static_cast<std::size_t>(std::find(order.begin(), order.end(), slot) - order.begin());
}

void TCursorView::Watch(std::optional<quint32> slot)
{
    FWatched = slot;
    FWatchedDeleted = false;
}

void TCursorView::BeforeRecordChange(const TRecordChange& change)
{
    FKeptSlot = CurrentSlot();
    FKeptRow = FRow;
    if (change.Kind == TRecordChange::rcInsert)
        return;
    // Because this runs before the change, each affected index can still find the record under its
    // old key.
    for (const auto& index : FIndexes)
        if (Affects(*index, change))
            index->Remove(change.Slot);
}

void TCursorView::AfterRecordChange(const TRecordChange& change)
{
    // Inserts and deletes always change the order; an update does so only when it reinserts a
    // record into the active index.
    bool orderChanged = change.Kind != TRecordChange::rcUpdate;
    for (const auto& index : FIndexes)
        if (change.Kind != TRecordChange::rcDelete && Affects(*index, change)) {
            index->Insert(change.Slot);
            orderChanged = orderChanged || index.get() == FActiveIndex;
        }
    if (change.Kind == TRecordChange::rcDelete && FWatched == change.Slot)
        FWatchedDeleted = true;
    if (FFiltered) {
        FVisible.resize(FStore->SlotCount(), false);
        // A new record is made visible without testing the filter, and a deleted slot is hidden.
        if (change.Kind != TRecordChange::rcUpdate)
            FVisible[change.Slot] = change.Kind == TRecordChange::rcInsert;
        if (orderChanged)
            RebuildFilteredRows();
    }
    if (change.Kind == TRecordChange::rcDelete && FKeptSlot == change.Slot) {
        // The record that slides into the deleted one's row becomes current. Deleting row 4 of 5
        // leaves row min(4, 3) = 3; deleting the only record leaves -1.
        FRow = std::min<std::ptrdiff_t>(FKeptRow, static_cast<std::ptrdiff_t>(Count()) - 1);
        return;
    }
    KeepRecord(FKeptSlot, FKeptRow);
}

bool TCursorView::Affects(const TDataSetIndex& index, const TRecordChange& change) const
{
    // ChangedFields is a bit mask by field number: an update that touches field 2 affects only the
    // indexes on field 2.
    return change.Kind != TRecordChange::rcUpdate || (change.ChangedFields >> index.Field()) & 1;
}

void TCursorView::RebuildFilteredRows()
{
    FFilteredRows.clear();
    for (const quint32 slot : Order())
        if (FVisible[slot])
            FFilteredRows.push_back(slot);
}

void TCursorView::KeepRecord(std::optional<quint32> slot, std::ptrdiff_t hint)
{
    const std::size_t count = Count();
    if (count == 0) {
        FRow = -1;
        return;
    }
    const std::size_t row = slot ? RowOf(*slot, hint) : count;
    // When there was no current slot, or it is not found in the rows, the first row becomes
    // current.
    FRow = row < count ? static_cast<std::ptrdiff_t>(row) : 0;
}
