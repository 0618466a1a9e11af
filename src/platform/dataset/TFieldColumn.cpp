/*
 * Stores one field's values for every record slot and orders them. Resize and the Assign methods
 * shape the arrays, and SetValue writes one slot, routing text through SetString. SetString reuses
 * a slot's place in the shared character buffer when the new text fits and appends it otherwise;
 * CompactStrings rebuilds the buffer once enough of it is waste. Value and both Compare overloads
 * read back, consulting the null flags before the typed arrays.
 */
#include "platform/dataset/TFieldColumn.h"

#include <algorithm>
#include <limits>

#include "platform/dataset/EDataSetError.h"

namespace {

// Below this many unused characters the buffer is never compacted, so small columns skip the copy
// however much of them is waste.
constexpr std::size_t KMinCompactChars = 1 << 16;

template <typename T> int CompareNumbers(T left, T right)
{
    return left < right ? -1 : (right < left ? 1 : 0);
}

} // namespace

TFieldColumn::TFieldColumn(TFieldType dataType) : FDataType(dataType) {}

void TFieldColumn::Resize(std::size_t slotCount)
{
    // Only the null flags and the one array of the column's type grow; new slots are null and hold
    // 0, 0.0 or an empty text at offset 0.
    FNulls.resize(slotCount, true);
    switch (FDataType) {
    case TFieldType::ftString:
        FRefs.resize(slotCount);
        break;
    case TFieldType::ftDateTime:
        FDateTimes.resize(slotCount);
        break;
    default:
        FIntegers.resize(slotCount);
    }
}

TFieldValue TFieldColumn::Value(quint32 slot) const
{
    if (FNulls[slot])
        return {};
    switch (FDataType) {
    case TFieldType::ftString:
        return String(slot).toString();
    case TFieldType::ftDateTime:
        return FDateTimes[slot];
    default:
        return FIntegers[slot];
    }
}

void TFieldColumn::SetValue(quint32 slot, const TFieldValue& value)
{
    // The null flag and the typed value are written together; a null value leaves 0, 0.0 or an
    // empty text behind, so a reused slot starts from plain contents.
    FNulls[slot] = std::holds_alternative<std::monostate>(value);
    switch (FDataType) {
    case TFieldType::ftString: {
        const auto* text = std::get_if<QString>(&value);
        SetString(slot, text ? QStringView(*text) : QStringView());
        break;
    }
    case TFieldType::ftDateTime: {
        const auto* dateTime = std::get_if<TDateTime>(&value);
        FDateTimes[slot] = dateTime ? *dateTime : 0.0;
        break;
    }
    default: {
        const auto* number = std::get_if<qint32>(&value);
        FIntegers[slot] = number ? *number : 0;
    }
    }
}

void TFieldColumn::SetString(quint32 slot, QStringView text)
{
    TStringRef& ref = FRefs[slot];
    const auto length = static_cast<std::size_t>(text.size());
    // A text no longer than the old one overwrites it in place. Example: a slot holding 6
    // characters at offset 10 set to "abc" keeps offset 10, its length becomes 3 and 3 characters
    // become unused.
    if (length <= ref.Length) {
        std::copy(text.utf16(), text.utf16() + length, FChars.begin() + ref.Offset);
        FUnusedChars += ref.Length - length;
        ref.Length = static_cast<quint32>(length);
    } else {
        // Offsets are quint32, so the end of the buffer must stay addressable; the check comes
        // before any bookkeeping, so the slot's place and the unused count are unchanged when it
        // throws.
        if (FChars.size() + length > std::numeric_limits<quint32>::max())
            throw EDataSetError(QStringLiteral("A text column cannot hold more than 4 Gi characters"));
        // The old place is abandoned whole and the text goes to the end of the buffer.
        FUnusedChars += ref.Length;
        ref.Offset = static_cast<quint32>(FChars.size());
        ref.Length = static_cast<quint32>(length);
        FChars.insert(FChars.end(), text.utf16(), text.utf16() + length);
    }
    // Example: with 300000 characters in the buffer, compaction runs once more than 150000 are
    // unused; with 100000, once more than 65536 are. It invalidates every QStringView returned by
    // String.
    if (FUnusedChars > KMinCompactChars && FUnusedChars > FChars.size() / 2)
        CompactStrings();
}

void TFieldColumn::CompactStrings()
{
    std::vector<char16_t> chars;
    chars.reserve(FChars.size() - FUnusedChars);
    // Live texts are copied in slot order, so offsets become increasing and the new buffer holds
    // only referenced characters.
    for (TStringRef& ref : FRefs) {
        const auto begin = FChars.begin() + ref.Offset;
        ref.Offset = static_cast<quint32>(chars.size());
        chars.insert(chars.end(), begin, begin + ref.Length);
    }
    FChars = std::move(chars);
    FUnusedChars = 0;
}

int TFieldColumn::Compare(quint32 left, quint32 right) const
{
    // A null counts as 0 and a value as 1, so null sorts first and two nulls are equal; e.g. left
    // null, right 5 gives -1.
    if (FNulls[left] || FNulls[right])
        return CompareNumbers<int>(!FNulls[left], !FNulls[right]);
    switch (FDataType) {
    case TFieldType::ftString:
        return String(left).compare(String(right), Qt::CaseSensitive);
    case TFieldType::ftDateTime:
        return CompareNumbers(FDateTimes[left], FDateTimes[right]);
    default:
        return CompareNumbers(FIntegers[left], FIntegers[right]);
    }
}

int TFieldColumn::Compare(quint32 slot, const TFieldValue& key) const
{
    const bool keyIsNull = std::holds_alternative<std::monostate>(key);
    if (FNulls[slot] || keyIsNull)
        return CompareNumbers<int>(!FNulls[slot], !keyIsNull);
    switch (FDataType) {
    case TFieldType::ftString:
        // The key must hold the alternative of the column's type, since std::get reads it without
        // conversion and raises std::bad_variant_access otherwise.
        return String(slot).compare(std::get<QString>(key), Qt::CaseSensitive);
    case TFieldType::ftDateTime:
        return CompareNumbers(FDateTimes[slot], std::get<TDateTime>(key));
    default:
        return CompareNumbers(FIntegers[slot], std::get<qint32>(key));
    }
}

// The vectors replace the contents as given, so each must have one entry per slot; AssignStrings
// also counts no characters as unused.
void TFieldColumn::AssignIntegers(std::vector<qint32>&& values, std::vector<bool>&& nulls)
{
    FIntegers = std::move(values);
    FNulls = std::move(nulls);
}

void TFieldColumn::AssignDateTimes(std::vector<TDateTime>&& values, std::vector<bool>&& nulls)
{
    FDateTimes = std::move(values);
    FNulls = std::move(nulls);
}

void TFieldColumn::AssignStrings(std::vector<char16_t>&& chars, std::vector<TStringRef>&& refs,
                                 std::vector<bool>&& nulls)
{
    FChars = std::move(chars);
    FRefs = std::move(refs);
    FNulls = std::move(nulls);
    FUnusedChars = 0;
}
