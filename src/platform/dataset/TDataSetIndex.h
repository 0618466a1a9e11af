#pragma once

#include <vector>

#include <QString>

#include "platform/dataset/TFieldValue.h"

class TRecordStore;

struct TIndexOptions
{
    bool Primary = false;    // marks the cursor's primary index; it adds no constraint (keys may repeat)
    bool Descending = false; // largest key first
};

struct TIndexDef
{
    QString Name;
    QString FieldName;
    TIndexOptions Options;
};

// A named order of a cursor's records by the value of one field (TFieldColumn::Compare, reversed
// when descending). Records with equal keys keep the order in which they entered the index. The
// index keeps the slots of all records of the store; the same order functions serve any list of
// slots sorted by this index (a cursor's filtered rows).
class TDataSetIndex
{
public:
    TDataSetIndex(const TRecordStore& store, TIndexDef def); // raises EDataSetError for an unknown field

    const TIndexDef& Def() const { return FDef; }
    int Field() const { return FField; }
    const std::vector<quint32>& Slots() const { return FSlots; }

    void Build();              // from the store's natural order
    void Insert(quint32 slot); // after the records with an equal key
    void Remove(quint32 slot); // the record must still have the key it entered with

    // Positions within Rows, a list of slots sorted by this index.
    std::size_t LowerBound(const std::vector<quint32>& rows, const TFieldValue& key) const;
    bool Matches(quint32 slot, const TFieldValue& key) const;
    std::size_t PositionOf(const std::vector<quint32>& rows, quint32 slot) const; // size() when absent

private:
    int Compare(quint32 left, quint32 right) const;
    int CompareKey(quint32 slot, const TFieldValue& key) const;

    const TRecordStore& FStore;
    TIndexDef FDef;
    int FField;
    std::vector<quint32> FSlots;
};
