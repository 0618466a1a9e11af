/*
 * Tests the static encode and decode pairs of TLumetraDBValueConverter. Station identifiers become
 * six upper-case characters and decode in either case. Country and genre identifiers become four
 * characters, with -1 stored as "FFFF". Text that is not of the expected form raises
 * EConvertError.
 */
#include "catalogue/TLumetraDBValueConverterUnit.h"

#include <gtest/gtest.h>

namespace {

using TConverter = TLumetraDBValueConverter;

TEST(TLumetraDBValueConverter, StationIdentifiersRoundTripInSixDigits)
{
    for (int id : {0, 1, 12345, 299999}) {
        const QString encoded = TConverter::EncodeID(id);
        EXPECT_EQ(encoded.size(), 6) << id;
        EXPECT_EQ(encoded, encoded.toUpper());
        EXPECT_EQ(TConverter::DecodeID(encoded), id);
        EXPECT_EQ(TConverter::DecodeID(encoded.toLower()), id);
    }
    // Pins the stored form of identifier 0, so files written earlier still decode.
    EXPECT_EQ(TConverter::EncodeID(0), "5A3C96");
}

TEST(TLumetraDBValueConverter, CountryAndGenreIdentifiers)
{
    // A table of function pointers runs the same checks on both the country and the genre
    // converter.
    const struct
    {
        QString (*Encode)(std::int32_t);
        std::int32_t (*Decode)(const QString&);
    } kinds[] = {{&TConverter::EncodeCountryID, &TConverter::DecodeCountryID},
                 {&TConverter::EncodeGenreID, &TConverter::DecodeGenreID}};
    for (const auto& kind : kinds) {
        EXPECT_EQ(kind.Encode(-1), "FFFF");
        EXPECT_EQ(kind.Decode("FFFF"), -1);
        for (int id : {0, 7, 250, 4000}) {
            EXPECT_EQ(kind.Encode(id).size(), 4);
            EXPECT_EQ(kind.Decode(kind.Encode(id)), id);
        }
    }
    // The same number encodes differently as a country and as a genre.
    EXPECT_NE(TConverter::EncodeCountryID(5), TConverter::EncodeGenreID(5));
}

TEST(TLumetraDBValueConverter, TextThatIsNotHexadecimalRaises)
{
    // Covers empty text, letters, a space, both signs, too many digits and a 0x prefix.
    for (const char* text : {"", "XYZ", "12 3", "-1", "+1F", "123456789", "0x12"}) {
        EXPECT_THROW(TConverter::DecodeID(text), EConvertError) << text;
        EXPECT_THROW(TConverter::DecodeCountryID(text), EConvertError) << text;
    }
}

} // namespace
