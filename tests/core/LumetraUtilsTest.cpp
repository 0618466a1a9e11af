#include "core/LumetraUtils.h"
#include "support/TTestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

TEST(LumetraUtils, GetUniqueFilePathNumbersTakenNames)
{
    QTemporaryDir dir;
    const QString base = dir.path() + "/Artist - Title.mp3";
    EXPECT_EQ(GetUniqueFilePath(base), base);
    ASSERT_TRUE(WriteTestFile(base));
    EXPECT_EQ(GetUniqueFilePath(base), dir.path() + "/Artist - Title (2).mp3");
    ASSERT_TRUE(WriteTestFile(dir.path() + "/Artist - Title (2).mp3"));
    EXPECT_EQ(GetUniqueFilePath(base), dir.path() + "/Artist - Title (3).mp3");
}

// Linux takes at most 255 bytes of UTF-8 for a name; a name that is cut keeps its extension and number.
TEST(LumetraUtils, GetUniqueFilePathShortensTheNameToTheBytesLinuxAllows)
{
    QTemporaryDir dir;
    const struct
    {
        QString Name;
        QString Start; // of the name expected
    } cases[] = {
        {QString(300, QChar('a')), "aaa"},
        {QString::fromUtf8("Ж").repeated(200), QString::fromUtf8("ЖЖЖ")},     // two bytes each
        {QString::fromUtf8("日本").repeated(100), QString::fromUtf8("日本")}, // three bytes each
        {QString::fromUtf8("😀").repeated(100), QString::fromUtf8("😀")},       // four bytes, two UTF-16 units
        {"  " + QString(300, QChar('b')), "bbb"},                             // no leading blanks
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name.left(8).toStdString());
        for (const QString& expectedEnd : {QString(".mp3"), QString(" (2).mp3"), QString(" (3).mp3")}) {
            const QString unique = GetUniqueFilePath(dir.path() + "/" + c.Name + ".mp3");
            const QString name = unique.mid(dir.path().size() + 1);
            EXPECT_TRUE(name.startsWith(c.Start)) << name.toStdString();
            EXPECT_TRUE(name.endsWith(expectedEnd)) << name.toStdString();
            EXPECT_LE(name.toUtf8().size(), 255);
            EXPECT_GT(name.toUtf8().size(), 255 - 4);          // cut only as far as a character needs
            EXPECT_EQ(QString::fromUtf8(name.toUtf8()), name); // no character cut in half
            ASSERT_TRUE(WriteTestFile(unique));
        }
    }
    EXPECT_EQ(GetUniqueFilePath(dir.path() + "/ Song.mp3"), dir.path() + "/Song.mp3");
    // Nor leading dots: such a name is hidden, or names a folder.
    EXPECT_EQ(GetUniqueFilePath(dir.path() + "/. .hidden - x.mp3"), dir.path() + "/hidden - x.mp3");
}

TEST(LumetraUtils, FileNameCleaning)
{
    const struct
    {
        QString Input;
        QString Removed;
        QString Trimmed;
    } cases[] = {
        {"a\"b*c/d:e<f>g?h\\i|j", "abcdefghij", "a\"b*c/d:e<f>g?h\\i|j"},
        {QString::fromUtf8("  Мой. трек . ."), QString::fromUtf8("  Мой. трек . ."),
         QString::fromUtf8("Мой. трек")},
        {"name.", "name.", "name"},
        {"...", "...", ""},
        {"  ", "  ", ""},
        {" ..", " ..", ""},
        {"a\nb\tc\x1b[31md\ae\x7f\rf", "abc[31mdef", "a\nb\tc\x1b[31md\ae\x7f\rf"},
        {QString::fromUtf8("x\u0085y\u009bz"), "xyz", QString::fromUtf8("x\u0085y\u009bz")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RemoveInvalidFileNameChars(c.Input), c.Removed) << c.Input.toStdString();
        EXPECT_EQ(TrimFileName(c.Input), c.Trimmed) << c.Input.toStdString();
    }
    EXPECT_EQ(RemoveHiddenStart(" . ..name. "), "name. ");
    EXPECT_EQ(RemoveHiddenStart(".."), "");
}

TEST(LumetraUtils, CreateTagFromStreamTitle)
{
    auto tag = CreateTagFromStreamTitle("Artist - Song - Live");
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->Artist, "Artist");
    EXPECT_EQ(tag->Title, "Song - Live");
    auto russian = CreateTagFromStreamTitle(QString::fromUtf8("Кино - Группа крови").toUtf8());
    ASSERT_TRUE(russian);
    EXPECT_EQ(russian->Title, QString::fromUtf8("Группа крови"));
    EXPECT_FALSE(CreateTagFromStreamTitle("Artist-Song"));
    EXPECT_FALSE(CreateTagFromStreamTitle(""));
}

TEST(LumetraUtils, GetChannelTypeExtension)
{
    const std::pair<std::uint32_t, const char*> cases[] = {
        {CTYPE_STREAM_OGG, ".ogg"}, {CTYPE_STREAM_MP3, ".mp3"}, {CTYPE_STREAM_WMA, ".wma"},
        {CTYPE_STREAM_WMA_MP3, ".mp3"}, {CTYPE_STREAM_AAC, ".aac"}, {0x10000, ".und"}, {0, ".und"},
    };
    for (const auto& [type, extension] : cases)
        EXPECT_EQ(GetChannelTypeExtension(type), extension) << std::hex << type;
}

TEST(LumetraUtils, FormatPlayTime)
{
    const std::pair<double, const char*> cases[] = {
        {0.0, "00:00"}, {59.5, "01:00"}, {58.5, "00:58"}, {61.0, "01:01"}, {75 * 60.0, "75:00"}, {3.4, "00:03"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(FormatPlayTime(seconds / 86400.0), text) << seconds;
}

TEST(LumetraUtils, ParseNullSeparatedStrings)
{
    const struct
    {
        QByteArray Block;
        QStringList Items;
    } cases[] = {
        {QByteArray("icy-name:Radio\0icy-br:128\0\0", 27), {"icy-name:Radio", "icy-br:128"}},
        {QByteArray("\0\0a\0\0", 5), {}},
        {QByteArray("TITLE=\xd0\x9f\0last", 13), {QString::fromUtf8("TITLE=П"), "last"}},
        {QByteArray(), {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseNullSeparatedStrings(c.Block), c.Items);
        QByteArray terminated = c.Block + QByteArray(2, '\0');
        if (c.Block.endsWith("last"))
            continue; // the pointer form needs its terminating pair
        EXPECT_EQ(ParseNullSeparatedStrings(terminated.constData()), c.Items);
    }
    EXPECT_TRUE(ParseNullSeparatedStrings(static_cast<const char*>(nullptr)).isEmpty());
}

TEST(LumetraUtils, IsValidURL)
{
    // A protocol before "://" and a host after it are all that is asked of a stream address.
    const std::pair<const char*, bool> cases[] = {
        {"http://example.com/stream", true},
        {"https://example.com:8000/a.mp3", true},
        {"mms://radio.example/live", true},
        {"http://host/my stream", true},
        {"http://host/{channel}/live?id={7}", true},
        {"http://host/a b?title=two words#part two", true},
        {"http://user:pass@host/a", true},
        {"example.com/stream", false},
        {"example.com:8000/stream", false},
        {"http:example.com/stream", false},
        {"mailto:someone@example.com", false},
        {"http://", false},
        {"://host/stream", false},
        {" ", false},
        {"", false},
    };
    for (const auto& [url, valid] : cases)
        EXPECT_EQ(IsValidURL(url), valid) << url;
}

TEST(LumetraUtils, CopyHelpers)
{
    QTemporaryDir dir;
    const QString source = dir.path() + "/source.db";
    const QString target = dir.path() + "/nested/deeper/target.db";
    EXPECT_FALSE(CopyFileIfExists(source, dir.path() + "/x.db"));
    EXPECT_FALSE(QFile::exists(dir.path() + "/x.db"));

    ASSERT_TRUE(WriteTestFile(source, "new"));
    CopyFileForcingFolder(source, target);
    QFile copied(target);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), "new");
    copied.close();

    ASSERT_TRUE(WriteTestFile(dir.path() + "/old.db", "old contents"));
    EXPECT_TRUE(CopyFileIfExists(source, dir.path() + "/old.db"));
    QFile overwritten(dir.path() + "/old.db");
    ASSERT_TRUE(overwritten.open(QIODevice::ReadOnly));
    EXPECT_EQ(overwritten.readAll(), "new");
}

} // namespace
