/*
 * Checks TIcyMetadataParser on streams where, after every Interval audio bytes, a length byte
 * counting 16-byte units comes before a metadata text padded with NULs. Feed cuts the stream into
 * chunks and collects audio and texts through the parser's two callbacks, recording how many audio
 * bytes came before each text. The results must not depend on where the chunks are cut. A zero
 * interval passes every byte through as audio. ParseIcyMetadataInterval accepts only a plain
 * positive number within blanks, rejecting one as large as 99999999999.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/audioengine/stream/TIcyMetadataParser.h"

namespace {

struct TSplit
{
    std::string FAudio;
    std::vector<std::string> FMetadata;
    std::vector<std::size_t> FMetadataPositions; // audio bytes before each text
};

// Builds one metadata block: a length byte giving the text size divided by 16, rounded up, then
// the text padded with NULs to that many units. For example, the 18 characters of
// "StreamTitle='One';" take 2 units and 14 NULs. An empty text gives a single zero byte.
std::string Block(const std::string& Text)
{
    const std::size_t blocks = (Text.size() + 15) / 16;
    std::string block(1, static_cast<char>(blocks));
    block += Text;
    block.append(blocks * 16 - Text.size(), '\0');
    return block;
}

TSplit Feed(std::uint64_t Interval, const std::string& Stream, std::size_t ChunkSize)
{
    TSplit split;
    TIcyMetadataParser parser(Interval);
    // substr clips the last chunk to whatever remains of the stream.
    for (std::size_t at = 0; at < Stream.size(); at += ChunkSize) {
        const std::string chunk = Stream.substr(at, ChunkSize);
        parser.Feed(
            chunk.data(), chunk.size(),
            [&](const char* data, std::size_t size) { split.FAudio.append(data, size); },
            [&](std::string text) {
                split.FMetadata.push_back(std::move(text));
                split.FMetadataPositions.push_back(split.FAudio.size());
            });
    }
    return split;
}

} // namespace

TEST(TIcyMetadataParser, SeparatesAudioAndTitlesHoweverTheStreamIsSplit)
{
    // With an interval of 4 this reads as: four audio bytes, a block, four more audio bytes, and a
    // zero length byte, which carries no text. Then come four more audio bytes, a second block,
    // and two trailing audio bytes.
    const std::string stream = "aaaa" + Block("StreamTitle='One';") + "bbbb" + std::string(1, '\0') + "cccc" +
                               Block("StreamTitle='Two';StreamUrl='x';") + "dd";
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{7}, stream.size()}) {
        SCOPED_TRACE(chunk);
        const TSplit split = Feed(4, stream, chunk);
        EXPECT_EQ(split.FAudio, "aaaabbbbccccdd");
        EXPECT_EQ(split.FMetadata,
                  (std::vector<std::string>{"StreamTitle='One';", "StreamTitle='Two';StreamUrl='x';"}));
        // Texts arrive after 4 and 12 audio bytes; the empty block after 8 bytes is not reported.
        EXPECT_EQ(split.FMetadataPositions, (std::vector<std::size_t>{4, 12}));
    }
}

TEST(TIcyMetadataParser, WithoutIntervalEveryByteIsAudio)
{
    const std::string stream = std::string("ab\x01") + "StreamTitle=x";
    // With an interval of 0, the 0x01 byte and the text after it are plain audio.
    const TSplit split = Feed(0, stream, 5);
    EXPECT_EQ(split.FAudio, stream);
    EXPECT_TRUE(split.FMetadata.empty());
}

TEST(TIcyMetadataParser, LongestBlockIsCutAtItsFirstNul)
{
    std::string text = "StreamTitle='A';";
    text.push_back('\0');
    // 255 is the largest length byte, so the block spans 255 times 16, that is 4080 bytes. Only
    // the text up to its first NUL is reported.
    text += std::string(255 * 16 - text.size(), 'z');
    const std::string stream = "xy" + std::string(1, static_cast<char>(255)) + text + "zw";
    const TSplit split = Feed(2, stream, 100);
    EXPECT_EQ(split.FAudio, "xyzw");
    EXPECT_EQ(split.FMetadata, std::vector<std::string>{"StreamTitle='A';"});
}

TEST(TIcyMetadataParser, ParsesOnlySaneIntervals)
{
    const std::vector<std::pair<std::string, std::uint64_t>> cases = {
        {"16000", 16000}, {" 8192 ", 8192},   {"", 0},  {"abc", 0},    {"-5", 0},
        {"12x", 0},       {"99999999999", 0}, {"0", 0}, {"\r\t\r", 0}, {"\r 32\r", 32},
    };
    for (const auto& [text, interval] : cases) {
        EXPECT_EQ(ParseIcyMetadataInterval(text), interval) << text;
    }
}
