#pragma once

#include <vector>

#include <QStringView>

#include "platform/dataset/TFieldValue.h"

// Where a text lies in a text column's character buffer.
struct TStringRef
{
    quint32 Offset = 0;
    quint32 Length = 0;
};

// The values of one field for every record slot of a record store, kept in one array per column so
// that a record costs no allocation per field: integers and date-times in plain arrays, texts as
// UTF-16 in one character buffer with an offset and length per slot. A changed text that no longer
// fits its place is appended; the buffer is compacted when more than half of it is unused.
// A QStringView returned by String stays valid until the column is next changed.
class TFieldColumn
{
public:
    explicit TFieldColumn(TFieldType dataType);

    TFieldType DataType() const { return FDataType; }
    std::size_t SlotCount() const { return FNulls.size(); }
    void Resize(std::size_t slotCount); // new slots are null

    bool IsNull(quint32 slot) const { return FNulls[slot]; }
    qint32 Integer(quint32 slot) const { return FIntegers[slot]; }
    TDateTime DateTime(quint32 slot) const { return FDateTimes[slot]; }
    QStringView String(quint32 slot) const
    {
        const TStringRef ref = FRefs[slot];
        return QStringView(FChars.data() + ref.Offset, ref.Length);
    }

    TFieldValue Value(quint32 slot) const;
    void SetValue(quint32 slot, const TFieldValue& value); // the value has the column's type, or is null

    // Ordering of values: null first, then integers and date-times by value, texts by UTF-16 code
    // unit (ordinal, case-sensitive).
    int Compare(quint32 left, quint32 right) const;
    int Compare(quint32 slot, const TFieldValue& key) const;

    // Bulk filling by the file reader; every slot of the column is replaced.
    void AssignIntegers(std::vector<qint32>&& values, std::vector<bool>&& nulls);
    void AssignDateTimes(std::vector<TDateTime>&& values, std::vector<bool>&& nulls);
    void AssignStrings(std::vector<char16_t>&& chars, std::vector<TStringRef>&& refs,
                       std::vector<bool>&& nulls);

private:
    void SetString(quint32 slot, QStringView text);
    void CompactStrings();

    TFieldType FDataType;
    std::vector<bool> FNulls;
    std::vector<qint32> FIntegers;     // ftInteger, ftAutoInc
    std::vector<TDateTime> FDateTimes; // ftDateTime
    std::vector<char16_t> FChars;      // ftString
    std::vector<TStringRef> FRefs;     // ftString
    std::size_t FUnusedChars = 0;      // ftString: characters of FChars that no slot refers to
};
