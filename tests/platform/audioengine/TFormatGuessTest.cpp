/*
 * Checks GuessInputFormat. A content type that names a format decides first, regardless of case or
 * of parameters after a semicolon. Otherwise the first bytes are matched against known stream
 * headers. When neither names a format, the result is an empty string.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/audioengine/decode/TFormatGuess.h"

TEST(TFormatGuess, ChoosesFormatFromContentTypeThenFirstBytes)
{
    struct TCase
    {
        std::string FContentType;
        std::string FFirstBytes;
        std::string FFormat;
    };
    const std::vector<TCase> cases = {
        {"audio/mpeg", "", "mp3"},
        {"Audio/MPEG; charset=x", "", "mp3"},
        {"audio/aacp", "", "aac"},
        {"application/ogg", "", "ogg"},
        {"audio/ogg", "", "ogg"},
        {"video/x-ms-asf", "", "asf"},
        {"audio/mpeg", "OggS", "mp3"}, // the header wins when it names a format
        {"application/octet-stream", "OggS\x00\x02", "ogg"},
        {"", "ID3\x04", "mp3"},
        {"", "\xFF\xFB\x90\x64", "mp3"}, // MPEG-1 layer III frame
        {"", "\xFF\xF1\x50\x80", "aac"}, // ADTS frame
        {"text/html", std::string("\x30\x26\xB2\x75\x8E\x66", 6), "asf"},
        {"text/html", "<html>", ""},
        {"", "", ""},
    };
    for (const TCase& test : cases) {
        EXPECT_EQ(GuessInputFormat(test.FContentType, test.FFirstBytes), test.FFormat)
            << test.FContentType << " / " << test.FFirstBytes;
    }
}
