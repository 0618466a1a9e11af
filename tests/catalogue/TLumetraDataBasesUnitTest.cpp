/*
 * Tests how the database set opens its four files, keeps their backups and recovers from damage. A
 * good load renews a backup only where its bytes differ from the file. A damaged file is restored
 * from its backup. With no usable backup, an ELMCorruptedFile carrying the file name and a
 * localised message is raised. Changes are saved and reported through callbacks, and a failed save
 * leaves the previous file in place. The last test runs the open under the crash reporter to check
 * that the report names the damaged file and attaches it.
 */
#include "catalogue/TLumetraDataBasesUnit.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "TCatalogueFixture.h"
#include "catalogue/ELMExceptionUnit.h"
#include "core/TLumetraPathManagerUnit.h"
#include "platform/crash/TCrashReporter.h"
#include "support/TTestFiles.h"

namespace {

using TDataBasesTest = TCatalogueFixture;
using P = TLumetraPathManager;

// Damage of the kinds a crash, a disk error or a stray copy leaves.
QByteArray Damaged(const QByteArray& good, int kind)
{
    // Kind 0 truncates, kind 1 flips one bit, and any other kind gives unrelated content.
    switch (kind) {
    case 0:
        return good.left(good.size() / 2); // truncated
    case 1: {
        QByteArray flipped = good;
        // XOR with 0x40 flips one bit of the middle byte; for example 'a' (0x61) becomes '!'
        // (0x21).
        flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x40);
        return flipped; // one flipped byte
    }
    default:
        return "<html>not a data file</html>"; // foreign
    }
}

TEST_F(TDataBasesTest, GoodLoadOpensEveryDataSetAndRenewsTheBackups)
{
    WriteDefaultFiles();
    OpenDataBases();
    EXPECT_EQ(FDataBases->StationsDB.RecordCount(), 7);
    // Each dataset is opened with its own sort index: the stations by ascending AID, the
    // favourites by descending AID, and the history by descending date.
    EXPECT_EQ(FDataBases->StationsDB.IndexName(), "PrimAIDIndex");
    EXPECT_EQ(FDataBases->FavouritesDB.IndexName(), "DescAIDIndex");
    EXPECT_EQ(FDataBases->HistoryDB.IndexName(), "DescDateIndex");
    EXPECT_EQ(FDataBases->UserStationsDB.IndexName(), "PrimAIDIndex");
    for (const auto& [file, backup] : {std::pair{P::GetStationsDBFilePath(), P::GetStationsDBBackupFilePath()},
                                       {P::GetFavouritesDBFilePath(), P::GetFavouritesDBBackupFilePath()},
                                       {P::GetHistoryDBFilePath(), P::GetHistoryDBBackupFilePath()},
                                       {P::GetUserStationsDBFilePath(), P::GetUserStationsDBBackupFilePath()}})
        EXPECT_EQ(ReadTestFile(backup), ReadTestFile(file)) << backup.toStdString();
}

// The identity of the file the path names: a renewed backup is a new file put in place.
ino_t Inode(const QString& path)
{
    // The struct is zero-filled and a failed stat gives 0, so a missing backup reads as a
    // different file from any real one.
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// A good load leaves a backup that already holds the same bytes untouched, and renews one that
// differs from the file in any way: the file changed since, or the backup was damaged in place.
TEST_F(TDataBasesTest, GoodLoadRenewsTheBackupOnlyWhenItDiffersFromTheFile)
{
    enum class TChange { None, NewerFile, BackupByteFlipped, BackupTruncated, BackupMissing };
    for (const TChange change :
         {TChange::None, TChange::NewerFile, TChange::BackupByteFlipped, TChange::BackupTruncated, TChange::BackupMissing}) {
        SCOPED_TRACE(static_cast<int>(change));
        WriteDefaultFiles();
        WriteHistory({{DefaultStations()[0], 46000.5}});
        OpenDataBases(); // leaves good backups
        // The databases are closed before the files are changed on disk.
        FDataBases.reset();
        const QString backup = P::GetHistoryDBBackupFilePath();
        const QByteArray old = ReadTestFile(backup);
        if (change == TChange::NewerFile) {
            WriteHistory({{DefaultStations()[0], 46000.5}, {DefaultStations()[1], 46001.5}});
        } else if (change == TChange::BackupByteFlipped) {
            ASSERT_TRUE(WriteTestFile(backup, Damaged(old, 1)));
        } else if (change == TChange::BackupTruncated) {
            ASSERT_TRUE(WriteTestFile(backup, Damaged(old, 0)));
        } else if (change == TChange::BackupMissing) {
            ASSERT_TRUE(QFile::remove(backup));
        }
        // The inode is taken after the change, so only a replacement made by the next load is
        // detected.
        const ino_t before = Inode(backup);

        OpenDataBases();
        EXPECT_EQ(ReadTestFile(backup), ReadTestFile(P::GetHistoryDBFilePath()));
        // Only the None case may keep the same file; every other case needs a new backup put in
        // place, and the bytes must then match the file.
        EXPECT_EQ(Inode(backup) == before, change == TChange::None);
        FDataBases.reset();
    }
}

// A damaged file is replaced from its backup, which is then not renewed in that run.
TEST_F(TDataBasesTest, DamagedFileIsRestoredFromItsBackup)
{
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        WriteDefaultFiles();
        WriteHistory({{DefaultStations()[0], 46000.5}});
        OpenDataBases(); // leaves good backups
        const QByteArray good = ReadTestFile(P::GetHistoryDBFilePath());
        FDataBases.reset();

        ASSERT_TRUE(WriteTestFile(P::GetHistoryDBFilePath(), Damaged(good, kind)));
        // The backup's time shows whether the load that restored the file wrote the backup again.
        const QDateTime backupTime = QFileInfo(P::GetHistoryDBBackupFilePath()).lastModified();
        OpenDataBases();
        EXPECT_EQ(FDataBases->HistoryDB.RecordCount(), 1);
        EXPECT_EQ(ReadTestFile(P::GetHistoryDBFilePath()), good);
        EXPECT_EQ(QFileInfo(P::GetHistoryDBBackupFilePath()).lastModified(), backupTime);
        FDataBases.reset();
    }
}

TEST_F(TDataBasesTest, DamagedFileWithoutBackupRaisesItsLocalisedError)
{
    const struct
    {
        QString Path;
        QString FileName;
        QString Message;
    } cases[] = {
        {P::GetStationsDBFilePath(), "stations.db", QString::fromUtf8("Файл базы станций повреждён")},
        {P::GetFavouritesDBFilePath(), "favourites.db", QString::fromUtf8("Файз избранных станций повреждён")},
        {P::GetHistoryDBFilePath(), "history.db", QString::fromUtf8("Файл истории воспроизведения повреждён")},
        {P::GetUserStationsDBFilePath(), "userstations.db", QString::fromUtf8("Файл пользовательских станций повреждён")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.FileName.toStdString());
        // The backup folder is removed, so there is no backup to restore from.
        QDir(P::GetUserDataFolderPath() + "Backup").removeRecursively();
        WriteDefaultFiles();
        ASSERT_TRUE(WriteTestFile(c.Path, "garbage"));
        // try/catch is used instead of EXPECT_THROW so the error's file name and message can be
        // checked.
        try {
            OpenDataBases();
            ADD_FAILURE() << "no error raised";
        } catch (const ELMCorruptedFile& error) {
            EXPECT_EQ(error.FileName(), c.FileName);
            EXPECT_EQ(QString::fromUtf8(error.what()), c.Message);
        }
        // A file that failed to load must not be copied into the backup folder.
        EXPECT_FALSE(QFileInfo::exists(P::GetUserDataFolderPath() + "Backup/" + c.FileName));
    }
}

TEST_F(TDataBasesTest, DamagedBackupToo_RaisesAfterTheSecondAttempt)
{
    WriteDefaultFiles();
    ASSERT_TRUE(WriteTestFile(P::GetFavouritesDBFilePath(), "damaged file"));
    ASSERT_TRUE(WriteTestFile(P::GetFavouritesDBBackupFilePath(), "damaged backup"));
    EXPECT_THROW(OpenDataBases(), ELMCorruptedFavouritesDBFile);
    // The damaged backup was copied over the file before the second attempt failed.
    EXPECT_EQ(ReadTestFile(P::GetFavouritesDBFilePath()), "damaged backup");
}

TEST_F(TDataBasesTest, ChangesAreSavedAndReportedAndAFailedSaveKeepsThePreviousFile)
{
    WriteDefaultFiles();
    OpenDataBases();
    int changes = 0;
    // The callback counts the change reports for the user stations.
    FDataBases->OnUserStationsChanged = [&] { ++changes; };
    TDataSet& users = FDataBases->UserStationsDB;
    users.Append();
    users.FieldByName(u"Title").SetAsString("Mine");
    users.FieldByName(u"StreamURL").SetAsString("http://radio.example/live");
    users.Post();
    EXPECT_EQ(changes, 1);
    TDataSet reloaded;
    reloaded.LoadFromFile(P::GetUserStationsDBFilePath());
    EXPECT_EQ(reloaded.RecordCount(), 1);

    const QByteArray saved = ReadTestFile(P::GetUserStationsDBFilePath());
    // The folder is made read-only, so the save after the delete cannot write its file.
    QFile::setPermissions(P::GetUserDataFolderPath(), QFile::ReadOwner | QFile::ExeOwner);
    users.First();
    users.Delete();
    // Write access is restored before the checks, so a failed expectation does not leave a folder
    // that cannot be written.
    QFile::setPermissions(P::GetUserDataFolderPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A change is still reported when its save fails.
    EXPECT_EQ(changes, 2);
    if (::geteuid() != 0) { // root writes anyway
        EXPECT_FALSE(FDataBases->LastSaveError().isEmpty());
        EXPECT_EQ(ReadTestFile(P::GetUserStationsDBFilePath()), saved);
    }
}

TEST_F(TDataBasesTest, CrashReportNamesAndAttachesTheDamagedFile)
{
    TCrashReporter::Reset();
    // The hooks make a corrupted-file error produce a crash report.
    InstallCorruptedFileCrashHooks();
    TCrashReporter::SetReportFolder(FEnvironment.Root() + "/reports");
    QString shown;
    TCrashReporter::SetShowHook([&](const QString&, const QString& text) { shown = text; });
    WriteDefaultFiles();
    ASSERT_TRUE(WriteTestFile(P::GetHistoryDBFilePath(), "broken history"));
    // RunGuarded runs the open and returns a non-zero exit code when it raises.
    const int exitCode = TCrashReporter::RunGuarded([&] {
        OpenDataBases();
        return 0;
    });
    EXPECT_NE(exitCode, 0);
    EXPECT_TRUE(shown.contains(QString::fromUtf8("Файл истории воспроизведения повреждён"))) << shown.toStdString();
    const QStringList reports = QDir(FEnvironment.Root() + "/reports").entryList(QDir::Files);
    // Exactly one text report is expected; the other entries are attachments.
    const QStringList texts = reports.filter(".txt");
    ASSERT_EQ(texts.size(), 1) << reports.join(", ").toStdString();
    const QByteArray report = ReadTestFile(FEnvironment.Root() + "/reports/" + texts[0]);
    EXPECT_TRUE(report.contains("Corrupted db file")) << report.toStdString();
    EXPECT_TRUE(report.contains("history.db"));
    bool attached = false;
    // The attachment is found by its content, which is the damaged bytes written above.
    for (const QString& name : reports)
        attached = attached || ReadTestFile(FEnvironment.Root() + "/reports/" + name) == "broken history";
    EXPECT_TRUE(attached) << reports.join(", ").toStdString();
    TCrashReporter::Reset();
}

} // namespace
