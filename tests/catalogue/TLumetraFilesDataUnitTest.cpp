/*
 * Tests TLumetraFilesData, which scans a recordings folder at every depth, keeps files of some
 * audio extensions, and lists them newest first by modification time. The listed paths come from a
 * filter that also keeps counters per time range. A file added after the scan appears only once
 * the scheduled filter has run on the event loop, so tests wait for it with WaitForFilter.
 * Deleting an entry removes the file from disk and keeps the entry when that fails.
 */
#include "catalogue/TLumetraFilesDataUnit.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include "TCatalogueFixture.h"
#include "support/TTestFiles.h"

namespace {

class TFilesDataTest : public TCatalogueFixture
{
protected:
    QString Folder() const { return FEnvironment.MusicDir() + "/Kolvena/"; }

    // The file is opened for appending so its content stays, and only its modification time is
    // set.
    QString MakeFile(const QString& relative, const QDateTime& modified)
    {
        const QString path = Folder() + relative;
        EXPECT_TRUE(WriteTestFile(path, "audio"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::Append) &&
                    file.setFileTime(modified, QFileDevice::FileModificationTime));
        return path;
    }

    // Processes events until the scheduled filter has run, giving up after three seconds.
    static void WaitForFilter(TFilesFilter& filter)
    {
        QElapsedTimer timer;
        timer.start();
        while (filter.IsScheduled() && timer.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    // completeBaseName drops only the last extension, so "Artist - New.mp3" gives "Artist - New".
    static QStringList Names(const TLumetraFilesData& data)
    {
        QStringList names;
        for (const QString& path : data.FilteredFileList())
            names << QFileInfo(path).completeBaseName();
        return names;
    }
};

TEST_F(TFilesDataTest, ScansRecordedFilesOfEveryDepthNewestFirst)
{
    const QDateTime now = QDateTime::currentDateTime();
    MakeFile("a.mp3", now.addSecs(-300));
    MakeFile("b.MP3", now);
    MakeFile("c.ogg", now);
    MakeFile("d.wma", now.addSecs(-100));
    MakeFile("Station/2026/e.aac", now.addSecs(-200));
    MakeFile("noextension", now);
    TLumetraFilesData data(Folder());
    // Of the six files, only d.wma (100 s old), e.aac (200 s old, in a subfolder) and a.mp3 (300 s
    // old) are listed, newest first.
    EXPECT_EQ(Names(data), (QStringList{"d", "e", "a"}));
    ASSERT_EQ(data.FullFilesData().size(), 3u);
    EXPECT_EQ(data.FullFilesData()[1].Name, "e");
    EXPECT_EQ(data.FullFilesData()[1].Path, Folder() + "Station/2026/e.aac");
}

TEST_F(TFilesDataTest, MissingFolderGivesAnEmptyCatalogue)
{
    TLumetraFilesData data(Folder() + "missing/");
    EXPECT_TRUE(data.FullFilesData().empty());
    EXPECT_TRUE(data.FilteredFileList().isEmpty());
}

TEST_F(TFilesDataTest, AddedFileComesFirstOnceTheFilterRan)
{
    const QDateTime now = QDateTime::currentDateTime();
    MakeFile("old.mp3", now.addDays(-40));
    TLumetraFilesData data(Folder());
    const QString added = MakeFile("Artist - New.mp3", now);
    // Adding only schedules the filter, so the list below does not yet show the new file.
    data.Add(added);
    EXPECT_EQ(Names(data), (QStringList{"old"}));
    WaitForFilter(data.FilesFilter());
    EXPECT_EQ(Names(data), (QStringList{"Artist - New", "old"}));
    // The new file, saved now, is the only one counted for today.
    EXPECT_EQ(data.Times().Items(trToday).Counter, 1);
}

// A save over a listed file (its path already known) moves its one row to the top, with its new time.
TEST_F(TFilesDataTest, AddedFileOfAListedPathReplacesItsEntry)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QString replaced = MakeFile("replaced.mp3", now.addDays(-40));
    MakeFile("other.mp3", now.addDays(-2));
    TLumetraFilesData data(Folder());
    // The same path is written again with a newer time, as a save over an existing recording would
    // do.
    MakeFile("replaced.mp3", now);
    data.Add(replaced);
    WaitForFilter(data.FilesFilter());
    EXPECT_EQ(Names(data), (QStringList{"replaced", "other"}));
    ASSERT_EQ(data.FullFilesData().size(), 2u);
    EXPECT_EQ(data.Times().Items(trToday).Counter, 1);
}

TEST_F(TFilesDataTest, TimeChoiceKeepsTheTimeCountsAndTitleSearchRecountsThem)
{
    const QDateTime now = QDateTime::currentDateTime();
    MakeFile("Rock today.mp3", now);
    MakeFile("Jazz today.mp3", now.addSecs(-60));
    MakeFile("Rock old.mp3", now.addYears(-2));
    TLumetraFilesData data(Folder());
    TFilesFilter& filter = data.FilesFilter();
    // The counters are filled before the first filter run so that they can be checked.
    filter.RefreshCounters();
    filter.ApplyFilter();
    EXPECT_EQ(data.Times().Items(trToday).Counter, 2);

    // Choosing a time range narrows the list but leaves the counts as they were.
    filter.SetTimeID(trToday);
    filter.ApplyFilter();
    EXPECT_EQ(Names(data), (QStringList{"Rock today", "Jazz today"}));
    EXPECT_EQ(data.Times().Items(trToday).Counter, 2);

    // The search ignores case: "rock" keeps only "Rock today" among today's files, so today's
    // count drops to 1.
    filter.SetTitleFilter("rock");
    filter.ApplyFilter();
    EXPECT_EQ(Names(data), (QStringList{"Rock today"}));
    EXPECT_EQ(data.Times().Items(trToday).Counter, 1);
}

TEST_F(TFilesDataTest, DeleteRemovesOnlyWhatWasDeletedFromDisk)
{
    const QString kept = MakeFile("kept.mp3", QDateTime::currentDateTime());
    const QString gone = MakeFile("gone.mp3", QDateTime::currentDateTime().addSecs(-5));
    TLumetraFilesData data(Folder());
    // A path that is not listed is ignored.
    data.Delete(Folder() + "unknown.mp3");
    EXPECT_EQ(data.FullFilesData().size(), 2u);
    data.Delete(gone);
    EXPECT_FALSE(QFile::exists(gone));
    ASSERT_EQ(data.FullFilesData().size(), 1u);
    QFile::remove(kept); // vanished behind the catalogue's back: the delete fails, the entry stays
    data.Delete(kept);
    EXPECT_EQ(data.FullFilesData().size(), 1u);
}

} // namespace
