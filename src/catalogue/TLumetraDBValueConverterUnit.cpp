/*
 * Converts identifiers between numbers and their stored text. The number is combined with its mask
 * by exclusive-or and written as zero-padded upper-case hex. Decoding reads the hex and applies
 * the same mask again, so encoding and then decoding gives back the original number.
 */
#include "catalogue/TLumetraDBValueConverterUnit.h"

#include <algorithm>

namespace {

// Reads hexadecimal text of at most eight digits as a 32-bit value; anything else raises.
std::int32_t HexToInt(const QString& text)
{
    bool ok = false;
    // Text longer than eight digits is not parsed at all, so ok stays false and the call raises.
    const std::uint32_t value = text.size() <= 8 ? text.toUInt(&ok, 16) : 0;
    // Refuses every character other than 0-9, a-f and A-F, such as spaces, a sign or a prefix,
    // whatever toUInt makes of them. Empty text is refused too.
    const bool digitsOnly = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
    });
    if (!ok || !digitsOnly)
        throw EConvertError("'$" + text.toStdString() + "' is not a valid integer value");
    // Values above 7FFFFFFF come back negative.
    return static_cast<std::int32_t>(value);
}

QString IntToHex(std::int32_t value, int digits)
{
    // The width is a minimum: a value wider than the given digits is written in full.
    return QStringLiteral("%1").arg(static_cast<std::uint32_t>(value), digits, 16, QLatin1Char('0')).toUpper();
}

const QString KNoValue = QStringLiteral("FFFF");

std::int32_t DecodeMasked16(const QString& text, std::int32_t mask)
{
    // Only the exact upper-case "FFFF" means -1. Any other text is decoded as hex.
    return text == KNoValue ? -1 : HexToInt(text) ^ mask;
}

QString EncodeMasked16(std::int32_t id, std::int32_t mask)
{
    return id == -1 ? KNoValue : IntToHex(id ^ mask, 4);
}

} // namespace

std::int32_t TLumetraDBValueConverter::DecodeID(const QString& text)
{
    return HexToInt(text) ^ IDMask;
}

QString TLumetraDBValueConverter::EncodeID(std::int32_t id)
{
    return IntToHex(id ^ IDMask, 6);
}

std::int32_t TLumetraDBValueConverter::DecodeCountryID(const QString& text)
{
    return DecodeMasked16(text, CountryMask);
}

QString TLumetraDBValueConverter::EncodeCountryID(std::int32_t id)
{
    return EncodeMasked16(id, CountryMask);
}

std::int32_t TLumetraDBValueConverter::DecodeGenreID(const QString& text)
{
    return DecodeMasked16(text, GenreMask);
}

QString TLumetraDBValueConverter::EncodeGenreID(std::int32_t id)
{
    return EncodeMasked16(id, GenreMask);
}
