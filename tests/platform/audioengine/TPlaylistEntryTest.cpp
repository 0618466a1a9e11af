/*
 * Checks the two playlist helpers against tables of inputs. FirstPlaylistEntry must return the
 * first usable stream address from PLS or M3U text, or an empty string when there is none.
 * IsPlaylistContentType must accept playlist MIME types and refuse all other types.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/audioengine/stream/TPlaylistEntry.h"

TEST(TPlaylistEntry, TakesTheFirstStreamAddressOfPlsAndM3u)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"[playlist]\nNumberOfEntries=2\nFile2=http://b/2\nFile1=http://a/1\nTitle1=x\n", "http://a/1"},
        {"[playlist]\r\nfile1 = HTTPS://a/1 \r\n", "HTTPS://a/1"},
        {"[playlist]\nFile1=file:///etc/passwd\nFile2=http://b/2\n", "http://b/2"},
        {"#EXTM3U\n#EXTINF:-1,Radio\nhttp://m/stream\nhttp://m/other\n", "http://m/stream"},
        {"[playlist]\nFileX=http://a/\nNumberOfEntries=0\n", ""},
        {"<html>http://not/a/line</html>", ""},
        {"", ""},
    };
    for (const auto& [playlist, entry] : cases) {
        // Adds the playlist text to the failure message so a failing row names its input.
        EXPECT_EQ(FirstPlaylistEntry(playlist), entry) << playlist;
    }
}

TEST(TPlaylistEntry, KnowsPlaylistContentTypes)
{
    // The letter case of the type and any parameters after ';' must not matter.
    for (const char* type :
         {"audio/x-scpls", "Audio/X-MpegURL; charset=utf-8", "audio/mpegurl", "application/pls+xml"}) {
        EXPECT_TRUE(IsPlaylistContentType(type)) << type;
    }
    for (const char* type : {"audio/mpeg", "", "text/plain", "application/vnd.apple.mpegurl"}) {
        EXPECT_FALSE(IsPlaylistContentType(type)) << type;
    }
}
