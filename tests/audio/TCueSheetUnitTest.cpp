#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "audio/TCueSheetUnit.h"
#include "support/TTestFiles.h"

TEST(TCueSheet, FormatsTimesInSeventyFifthsOfASecond)
{
    const struct
    {
        double Seconds;
        const char* Text;
    } cases[] = {
        {0, "00:00:00"},         {1.0 / 75, "00:00:01"},     {59.995, "01:00:00"}, // to the nearest frame
        {61.5, "01:01:38"},      {6000.0 + 2.0 / 75, "100:00:02"}, {-0.5, "00:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TCueSheet::FormatTime(c.Seconds), QString::fromLatin1(c.Text)) << c.Seconds;
}

TEST(TCueSheet, WritesATrackPerTitleSplitAtTheFirstSeparator)
{
    TCueSheet sheet;
    sheet.AddTrack(0, "Исполнитель - Песня - Live");
    sheet.AddTrack(0.001, "Replaced at the same frame");
    sheet.AddTrack(0.004, "Без исполнителя");
    sheet.AddTrack(125.5, "Say \"Hi\" - Song");
    EXPECT_EQ(QString::fromUtf8(sheet.ToText(QStringLiteral("Станция @ 07.03.2026 09.05.04 - 09.10.00.mp3"),
                                             QStringLiteral("Станция"))),
              QStringLiteral("PERFORMER \"Станция\"\n"
                             "TITLE \"Станция @ 07.03.2026 09.05.04 - 09.10.00\"\n"
                             "FILE \"Станция @ 07.03.2026 09.05.04 - 09.10.00.mp3\" MP3\n"
                             "  TRACK 01 AUDIO\n"
                             "    TITLE \"Без исполнителя\"\n"
                             "    INDEX 01 00:00:00\n"
                             "  TRACK 02 AUDIO\n"
                             "    TITLE \"Song\"\n"
                             "    PERFORMER \"Say 'Hi'\"\n"
                             "    INDEX 01 02:05:38\n"));
}

TEST(TCueSheet, IsSavedBesideTheAudioAndAFailureLeavesTheAudioAlone)
{
    QTemporaryDir folder;
    const QString audio = folder.filePath(QStringLiteral("A - B (2).aac"));
    ASSERT_TRUE(WriteTestFile(audio, "audio"));
    TCueSheet sheet;
    sheet.AddTrack(0, "A - B");
    ASSERT_TRUE(sheet.SaveBeside(audio, QStringLiteral("FM")));
    EXPECT_TRUE(ReadTestFile(folder.filePath(QStringLiteral("A - B (2).cue")))
                    .contains("FILE \"A - B (2).aac\" WAVE\n"));

    const QString blocked = folder.filePath(QStringLiteral("blocked/x.mp3"));
    ASSERT_TRUE(WriteTestFile(folder.filePath(QStringLiteral("blocked")), "a file, not a folder"));
    EXPECT_FALSE(sheet.SaveBeside(blocked, QStringLiteral("FM")));
    EXPECT_EQ(ReadTestFile(audio), "audio");
}

TEST(TCueSheet, IsRemovedWithItsRecordingOnly)
{
    QTemporaryDir folder;
    TCueSheet sheet;
    sheet.AddTrack(0, "A - B");
    const QString mp3 = folder.filePath(QStringLiteral("FM @ 1 \"x\".mp3"));
    const QString aac = folder.filePath(QStringLiteral("FM @ 1 \"x\".aac"));
    const QString sheetPath = folder.filePath(QStringLiteral("FM @ 1 \"x\".cue"));
    ASSERT_TRUE(sheet.SaveBeside(mp3, QStringLiteral("FM")));

    EXPECT_FALSE(TCueSheet::RemoveBeside(aac)); // the same name in another format owns no sheet
    EXPECT_TRUE(QFile::exists(sheetPath));
    EXPECT_TRUE(TCueSheet::RemoveBeside(mp3));
    EXPECT_FALSE(QFile::exists(sheetPath));
    EXPECT_FALSE(TCueSheet::RemoveBeside(mp3)); // none left
}
