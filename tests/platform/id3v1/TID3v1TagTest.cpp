/*
 * Checks that TID3v1Tag writes its 128-byte block at the end of a file, replaces it instead of
 * adding a second one, cuts UTF-8 text at character boundaries to fit, and refuses blocks without
 * the "TAG" marker.
 */
#include "platform/id3v1/TID3v1Tag.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

TEST(TID3v1Tag, WritesAndReplacesTheTagAtTheEnd)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/track.mp3";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 1000 bytes with no tag, so the first save adds one.
        file.write(QByteArray(1000, 'x'));
    }
    TID3v1Tag tag;
    tag.Artist = QString::fromUtf8("Ария");
    tag.Title = QString(40, QChar(0x0416)); // 80 UTF-8 bytes: cut at a character boundary
    ASSERT_TRUE(tag.SaveToFile(path));
    tag.Artist = "Second";
    ASSERT_TRUE(tag.SaveToFile(path));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray contents = file.readAll();
    // Two saves still leave one 128-byte tag, so the second save replaced the first.
    ASSERT_EQ(contents.size(), 1000 + 128);
    TID3v1Tag read;
    ASSERT_TRUE(read.FromBytes(contents));
    EXPECT_EQ(read.Artist, "Second");
    // The ID3v1 title field holds 30 bytes, which is 15 two-byte characters.
    EXPECT_EQ(read.Title, QString(15, QChar(0x0416)));
    // A genre that was never set reads back as 255.
    EXPECT_EQ(read.Genre, 255);
}

TEST(TID3v1Tag, RejectsBlocksWithoutTag)
{
    TID3v1Tag tag;
    // Refuses 128 bytes without the marker, and a block too short to be a whole tag.
    EXPECT_FALSE(tag.FromBytes(QByteArray(128, 'x')));
    EXPECT_FALSE(tag.FromBytes(QByteArray("TAG")));
}

} // namespace
