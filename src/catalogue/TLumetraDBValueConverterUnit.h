#pragma once

#include <cstdint>
#include <stdexcept>

#include <QString>

// Raised when a stored identifier is not hexadecimal text.
class EConvertError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The stored (scrambled) form of identifiers, shared with the catalogue server's data: station
// identifiers as six upper-case hexadecimal digits, countries and genres as four, each combined by
// exclusive-or with its own mask.
class TLumetraDBValueConverter
{
public:
    TLumetraDBValueConverter() = delete;

    static constexpr std::int32_t IDMask = 0x5A3C96;
    static constexpr std::int32_t CountryMask = 0x3A5C;
    static constexpr std::int32_t GenreMask = 0x6B2D;

    static std::int32_t DecodeID(const QString& text);
    static QString EncodeID(std::int32_t id);
    // -1 is stored as "FFFF".
    static std::int32_t DecodeCountryID(const QString& text);
    static QString EncodeCountryID(std::int32_t id);
    static std::int32_t DecodeGenreID(const QString& text);
    static QString EncodeGenreID(std::int32_t id);
};
