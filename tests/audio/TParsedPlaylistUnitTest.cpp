/*
 * Checks TParsedPlaylist by writing bytes to a file in a fresh temporary folder and parsing that
 * path. Each case then inspects FIsCorrect, FStreamRecords, GetStreamsByBitrate or
 * IsMoreThanOneBitrate. The cases show that FIsCorrect and the record list are judged apart: a
 * playlist can be wrong yet keep the records it did read. A path that cannot be opened raises
 * std::runtime_error instead of giving an incorrect playlist.
 */
#include <set>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "audio/TParsedPlaylistUnit.h"
#include "support/TTestFiles.h"

namespace {

class TParsedPlaylistTest : public ::testing::Test
{
protected:
    // Every call writes to the same file name, so a loop over cases overwrites one file and parses
    // it again.
    TParsedPlaylist Parse(const QByteArray& content)
    {
        const QString path = FFolder.filePath(QStringLiteral("playlist.pls"));
        // EXPECT rather than ASSERT, because ASSERT cannot return from a function that has a
        // value; a failed write is recorded and parsing still goes on.
        EXPECT_TRUE(WriteTestFile(path, content));
        return TParsedPlaylist(path);
    }

    QTemporaryDir FFolder;
};

// One row of the shape table; Records is checked even when IsCorrect is false.
struct TShapeCase
{
    const char* Name;
    QByteArray Content;
    bool IsCorrect;
    qsizetype Records;
};

TEST_F(TParsedPlaylistTest, JudgesTheFileShape)
{
    // For example, "three entries announced, two present" is incorrect yet keeps 2 records, while
    // "empty bitrate" is incorrect with 0 records and "count zero" is correct with 0.
    const TShapeCase cases[] = {
        {"capital P in the header", "[Playlist]\nNumberOfEntries=1\nFile1=http://a\nBitrate1=128\n", true, 1},
        {"header on line 2", "\n[playlist]\nNumberOfEntries=1\nFile1=http://a\nBitrate1=128\n", false, 0},
        {"empty file", "", false, 0},
        {"three entries announced, two present",
         "[playlist]\nNumberOfEntries=3\nFile1=http://a\nBitrate1=128\nFile2=http://b\nBitrate2=64\n", false,
         2},
        {"keys in small and capital letters", "[playlist]\nnumberofentries=1\nFILE1=http://a\nbitrate1=128\n",
         true, 1},
        {"count missing", "[playlist]\nFile1=http://a\nBitrate1=128\n", false, 0},
        {"count not a number", "[playlist]\nNumberOfEntries=two\n", false, 0},
        {"count zero", "[playlist]\nNumberOfEntries=0\n", true, 0},
        {"empty bitrate", "[playlist]\nNumberOfEntries=1\nFile1=http://a\nBitrate1=\n", false, 0},
        {"Windows line ends", "[playlist]\r\nNumberOfEntries=1\r\nFile1=http://a\r\nBitrate1=128\r\n", true,
         1},
    };
    for (const TShapeCase& c : cases) {
        // Labels any failure inside this iteration with the case's name.
        SCOPED_TRACE(c.Name);
        const TParsedPlaylist playlist = Parse(c.Content);
        EXPECT_EQ(playlist.FIsCorrect, c.IsCorrect);
        EXPECT_EQ(playlist.FStreamRecords.size(), c.Records);
    }
}

TEST_F(TParsedPlaylistTest, ReadsRecordsWithFirstMatchingKeyAndUntrimmedValues)
{
    // The second File1 must be ignored, the '=' inside the first URL must stay in the value, and
    // "128 " keeps its trailing space.
    const TParsedPlaylist playlist =
        Parse("[playlist]\nNumberOfEntries=2\nFile1=http://a/x=y\nFile1=http://other\n"
              "Bitrate1=128 \nAgent1=Agent One\nFile2=http://b\nBitrate2=128\n");
    ASSERT_TRUE(playlist.FIsCorrect);
    ASSERT_EQ(playlist.FStreamRecords.size(), 2);
    EXPECT_EQ(playlist.FStreamRecords[0].URL, QStringLiteral("http://a/x=y"));
    EXPECT_EQ(playlist.FStreamRecords[0].Bitrate, QStringLiteral("128 "));
    EXPECT_EQ(playlist.FStreamRecords[0].Agent, QStringLiteral("Agent One"));
    EXPECT_TRUE(playlist.FStreamRecords[1].Agent.isEmpty());
    // "128" and "128 " are different bitrates.
    EXPECT_EQ(playlist.GetStreamsByBitrate(QStringLiteral("128")).size(), 1);
    EXPECT_TRUE(playlist.GetStreamsByBitrate(QStringLiteral("32")).isEmpty());
}

// Gives two streams of bitrate 128 (a and c) and one of 64, which must never be handed out for
// 128.
TEST_F(TParsedPlaylistTest, HandsOutStreamsOfOneBitrateInEveryOrder)
{
    const TParsedPlaylist playlist = Parse("[playlist]\nNumberOfEntries=3\nFile1=http://a\nBitrate1=128\n"
                                           "File2=http://b\nBitrate2=64\nFile3=http://c\nBitrate3=128\n");
    std::set<QString> firsts;
    // Stops as soon as both URLs have been seen first; 200 rounds bound the loop if the order
    // never changes.
    for (int i = 0; i < 200 && firsts.size() < 2; ++i) {
        const QList<TStreamRecord> streams = playlist.GetStreamsByBitrate(QStringLiteral("128"));
        ASSERT_EQ(streams.size(), 2);
        // The two results are different records, not one record returned twice.
        EXPECT_NE(streams[0].URL, streams[1].URL);
        firsts.insert(streams[0].URL);
    }
    EXPECT_EQ(firsts, (std::set<QString>{QStringLiteral("http://a"), QStringLiteral("http://c")}));
}

TEST_F(TParsedPlaylistTest, TellsWhetherMoreThanOneBitrateIsOffered)
{
    // The last row announces three entries but has two, so it is incorrect and gives false even
    // though 128 and 64 are both present.
    const std::pair<QByteArray, bool> cases[] = {
        {"[playlist]\nNumberOfEntries=3\nFile1=a\nBitrate1=128\nFile2=b\nBitrate2=128\nFile3=c\nBitrate3="
         "64\n",
         true},
        {"[playlist]\nNumberOfEntries=2\nFile1=a\nBitrate1=128\nFile2=b\nBitrate2=128\n", false},
        {"[playlist]\nNumberOfEntries=1\nFile1=a\nBitrate1=128\n", false},
        {"[playlist]\nNumberOfEntries=3\nFile1=a\nBitrate1=128\nFile2=b\nBitrate2=64\n",
         false}, // not correct
    };
    for (const auto& [content, expected] : cases) {
        SCOPED_TRACE(content.constData());
        EXPECT_EQ(Parse(content).IsMoreThanOneBitrate(), expected);
    }
}

TEST_F(TParsedPlaylistTest, RaisesWhenTheFileCannotBeOpened)
{
    // The file was never written, so the constructor cannot open it.
    EXPECT_THROW(TParsedPlaylist(FFolder.filePath(QStringLiteral("missing.pls"))), std::runtime_error);
}

} // namespace
