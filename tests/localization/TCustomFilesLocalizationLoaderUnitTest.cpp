/*
 * Tests the folder-scanning loader through TTextFilesLoader, which accepts names ending in ".txt"
 * and whose parser, TNameParser, takes a file's first line as its displayed name. The fixture
 * writes files under a temporary folder, and Collected lists the loader's candidates relative to
 * that folder. The tests check candidate order, nested scanning, linked folders, a missing folder,
 * and a file removed after it was collected.
 */
#include "localization/TCustomFilesLocalizationLoaderUnit.h"
#include "support/TTestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class TNameParser : public TCustomFileParser
{
public:
    using TCustomFileParser::TCustomFileParser;

    std::uint32_t GetLCID() const override { return 1; }
    // value(0) gives an empty name for an empty file instead of failing.
    QString GetDisplayedName() const override { return FileStrings().value(0); }
    TLocalizationStringArray GetStrings() const override { return {}; }
};

// Takes files whose name ends with ".txt".
class TTextFilesLoader : public TCustomFilesLocalizationLoader
{
public:
    TTextFilesLoader(const QString& folderPath, bool scanNested)
        : TCustomFilesLocalizationLoader(FileParserClassOf<TNameParser>())
    {
        // Called from this constructor, where the override below is already in effect; a virtual
        // call made during the base constructor would not reach it.
        CollectLocalizationFiles(folderPath, scanNested);
    }

protected:
    bool IsLocalizationFile(const QString& path) const override { return path.endsWith(".txt"); }
};

class TFilesLoaderTest : public testing::Test
{
protected:
    void WriteFile(const QString& relativePath, const QByteArray& content = "name")
    {
        ASSERT_TRUE(WriteTestFile(Folder.filePath(relativePath), content));
    }
    QStringList Collected(bool scanNested) const
    {
        const TTextFilesLoader loader(Folder.path(), scanNested);
        QStringList relative;
        for (const QString& path : loader.LocFiles())
            relative.append(QDir(Folder.path()).relativeFilePath(path));
        return relative;
    }

    QTemporaryDir Folder;
};

} // namespace

TEST_F(TFilesLoaderTest, CollectsAcceptedFilesByNameInCodePointOrder)
{
    for (const char* name :
         {"b.txt", "a.txt", "B.txt", "notes.doc", ".hidden.txt", "sub.txt/inner.doc", "c/x.txt"})
        WriteFile(name);

    // Code point order puts "." before capitals and capitals before lower case. The folder
    // "sub.txt" and the nested c/x.txt are left out when nested scanning is off.
    EXPECT_EQ(Collected(false), QStringList({".hidden.txt", "B.txt", "a.txt", "b.txt"}));
}

TEST_F(TFilesLoaderTest, NestedScanningTakesSubFolderFilesWhereTheFolderStands)
{
    for (const char* name : {"a.txt", "m/deep/z.txt", "m/n.txt", "z.txt"})
        WriteFile(name);

    // Files of sub-folder m appear where "m" sorts among the names, after a.txt and before z.txt.
    EXPECT_EQ(Collected(true), QStringList({"a.txt", "m/deep/z.txt", "m/n.txt", "z.txt"}));
}

TEST_F(TFilesLoaderTest, NestedScanningDoesNotFollowLinkedFolders)
{
    WriteFile("sub/a.txt");
    // A link from sub back to the root; following it would revisit the root and then the link
    // again without end.
    ASSERT_TRUE(QFile::link(Folder.path(), Folder.filePath("sub/loop")));

    EXPECT_EQ(Collected(true), QStringList({"sub/a.txt"}));
}

TEST_F(TFilesLoaderTest, MissingFolderYieldsNoCandidates)
{
    const TTextFilesLoader loader(Folder.filePath("absent"), true);
    EXPECT_EQ(loader.Count(), 0);
}

TEST_F(TFilesLoaderTest, ReadsEachCandidateAndFailsForOneThatVanished)
{
    WriteFile("a.txt", "Alpha");
    WriteFile("b.txt", "Beta");
    TTextFilesLoader loader(Folder.path(), false);
    // Removed after collection, so index 0 is still a candidate and fails only when it is read,
    // while index 1 reads normally.
    ASSERT_TRUE(QFile::remove(Folder.filePath("a.txt")));

    EXPECT_THROW(loader.GetLocalization(0), ELocalizationError);
    EXPECT_EQ(loader.GetLocalization(1)->DisplayedName(), "Beta");
}
