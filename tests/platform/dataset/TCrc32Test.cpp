/*
 * Checks Crc32 against fixed results. Passing an earlier result as the third argument must
 * continue the checksum over split input, and empty input must give 0.
 */
#include "platform/dataset/TCrc32.h"

#include <gtest/gtest.h>

#include <string>

TEST(TCrc32, MatchesTheStandardCheckValueWholeAndInPieces)
{
    const std::string text = "123456789";
    EXPECT_EQ(Crc32(text.data(), text.size()), 0xCBF43926u);
    EXPECT_EQ(Crc32(text.data() + 4, 5, Crc32(text.data(), 4)), 0xCBF43926u);
    EXPECT_EQ(Crc32(nullptr, 0), 0u);

    const std::string longer = "The quick brown fox jumps over the lazy dog";
    EXPECT_EQ(Crc32(longer.data(), longer.size()), 0x414FA339u);
}
