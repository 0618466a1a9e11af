/*
 * Keeps one field's ordering of a store's slots as a sorted vector and answers positional queries
 * over it by binary search. Build sorts the natural order once, and Insert and Remove then keep it
 * up to date one slot at a time. Remove finds a slot by its current key, so that key must not
 * change while the slot is indexed. The order comes from the store's column, negated for a
 * descending index.
 */
#include "platform/dataset/TDataSetIndex.h"

#include <algorithm>

#include "platform/dataset/EDataSetError.h"
#include "platform/dataset/TRecordStore.h"

TDataSetIndex::TDataSetIndex(const TRecordStore& store, TIndexDef def)
    : FStore(store), FDef(std::move(def)), FField(store.FieldDefs().IndexOf(FDef.FieldName))
{
    if (FField < 0)
        throw EDataSetError(
            QStringLiteral("Index '%1' names an unknown field '%2'").arg(FDef.Name, FDef.FieldName));
}

void TDataSetIndex::Build()
{
    FSlots = FStore.Order();
    // stable_sort keeps records with equal keys in natural order, and the is_sorted test skips the
    // sort when the order already agrees.
    const auto less = [this](quint32 left, quint32 right) { return Compare(left, right) < 0; };
    if (!std::is_sorted(FSlots.begin(), FSlots.end(), less))
        std::stable_sort(FSlots.begin(), FSlots.end(), less);
}

void TDataSetIndex::Insert(quint32 slot)
{
    // upper_bound places the new slot after every equal key, so equal keys stay in the order they
    // entered.
    const auto place =
        std::upper_bound(FSlots.begin(), FSlots.end(), slot,
                         [this](quint32 left, quint32 right) { return Compare(left, right) < 0; });
    FSlots.insert(place, slot);
}

void TDataSetIndex::Remove(quint32 slot)
{
    const std::size_t position = PositionOf(FSlots, slot);
    // A slot that is not found leaves the index unchanged.
    if (position < FSlots.size())
        FSlots.erase(FSlots.begin() + static_cast<std::ptrdiff_t>(position));
}

std::size_t TDataSetIndex::LowerBound(const std::vector<quint32>& rows, const TFieldValue& key) const
{
    const auto place = std::partition_point(rows.begin(), rows.end(),
                                            [&](quint32 slot) { return CompareKey(slot, key) < 0; });
    return static_cast<std::size_t>(place - rows.begin());
}

bool TDataSetIndex::Matches(quint32 slot, const TFieldValue& key) const
{
    return CompareKey(slot, key) == 0;
}

std::size_t TDataSetIndex::PositionOf(const std::vector<quint32>& rows, quint32 slot) const
{
    // A binary search reaches the first equal key, then a linear scan of that run compares slot
    // numbers. The cost is O(log n) plus the number of duplicates.
    auto place = std::partition_point(rows.begin(), rows.end(),
                                      [&](quint32 other) { return Compare(other, slot) < 0; });
    for (; place != rows.end() && Compare(*place, slot) == 0; ++place)
        if (*place == slot)
            return static_cast<std::size_t>(place - rows.begin());
    return rows.size();
}

int TDataSetIndex::Compare(quint32 left, quint32 right) const
{
    const int order = FStore.Column(FField).Compare(left, right);
    // Negation reverses the order for a descending index, while equal keys stay equal, so
    // stability is kept.
    return FDef.Options.Descending ? -order : order;
}

int TDataSetIndex::CompareKey(quint32 slot, const TFieldValue& key) const
{
    const int order = FStore.Column(FField).Compare(slot, key);
    return FDef.Options.Descending ? -order : order;
}
