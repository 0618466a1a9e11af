/*
 * Tests the replacement of the three catalogue files and the recovery of an interrupted
 * replacement. The fixture builds an old and a new catalogue that differ in every file and puts
 * the new one in a source folder. ExpectWhole checks that the user data folder holds exactly one
 * of the two, that it opens, and that no staged file, kept copy, journal or update folder remains.
 * The tests run a whole replacement, make a swap fail, kill a child process before each step, and
 * hand-build interrupted states with and without a journal before calling
 * RecoverInterruptedCatalogueUpdate.
 */
#include "catalogue/TCatalogueReplacementUnit.h"

#include <csignal>
#include <map>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>

#include "catalogue/TLumetraDBStructureUnit.h"
#include "catalogue/TRadiostationParamsArrayUnit.h"
#include "core/TLumetraPathManagerUnit.h"
#include "platform/dataset/TDataSet.h"
#include "support/TScopedUserEnvironment.h"
#include "support/TTestFiles.h"

namespace {

QByteArray Catalogue(int stations)
{
    TDataSet dataSet;
    dataSet.FieldDefs() = StationsDBFieldDefs();
    dataSet.CreateDataSet();
    for (int i = 0; i < stations; ++i) {
        dataSet.Append();
        // IDs are zero-padded to six digits, so 0 becomes 000000; two and three stations give
        // different file contents.
        dataSet.FieldByName(u"ID").SetAsString(QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')));
        dataSet.Post();
    }
    QTemporaryDir folder;
    // The file is saved in a temporary folder and read back as bytes before that folder is removed
    // on return.
    dataSet.SaveToFile(folder.filePath("stations.db"));
    return ReadTestFile(folder.filePath("stations.db"));
}

// The three catalogue files, by name.
using TCatalogue = std::map<QString, QByteArray>;

class TCatalogueReplacementTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(TLumetraPathManager::GetUserDataFolderPath()));
        // The old and new country and genre lists differ in ids and names, so a mixed catalogue
        // never equals either whole one.
        FOld = {{"stations.db", Catalogue(2)},
                {"country.db", "[{\"id\":9,\"nm\":\"Old country\"}]"},
                {"genre.db", "[{\"id\":9,\"nm\":\"Old genre\"}]"}};
        FNew = {{"stations.db", Catalogue(3)},
                {"country.db", "[{\"id\":1,\"nm\":\"New country\"},{\"id\":2,\"nm\":\"Other\"}]"},
                {"genre.db", "[{\"id\":1,\"nm\":\"New genre\"}]"}};
        ASSERT_TRUE(FSources.isValid());
        for (const auto& [name, content] : FNew)
            ASSERT_TRUE(WriteTestFile(FSources.filePath(name), content));
    }

    static QString Target(const QString& name) { return TLumetraPathManager::GetUserDataFolderPath() + name; }

    void WriteCatalogue(const TCatalogue& catalogue) const
    {
        for (const auto& [name, content] : catalogue)
            ASSERT_TRUE(WriteTestFile(Target(name), content));
    }

    static TCatalogue CurrentCatalogue()
    {
        TCatalogue catalogue;
        for (const QString name : {"stations.db", "country.db", "genre.db"})
            catalogue[name] = ReadTestFile(Target(name));
        return catalogue;
    }

    // All old or all new, each file opens, and nothing of the replacement is left.
    void ExpectWhole(const std::string& what, bool expectNew) const
    {
        const TCatalogue current = CurrentCatalogue();
        // The maps are compared whole, so a single file from the other catalogue is enough to
        // fail.
        EXPECT_TRUE(current == (expectNew ? FNew : FOld))
            << what << ": expected all " << (expectNew ? "new" : "old");
        TDataSet stations;
        EXPECT_NO_THROW(stations.LoadFromFile(Target("stations.db"))) << what;
        // Both fixture catalogues have list entries, so an empty array means the list in place
        // could not be read.
        EXPECT_GT(TCountriesArray().Count(), 0) << what;
        EXPECT_GT(TGenresArray().Count(), 0) << what;
        // Hidden entries are included, so leftovers are found whatever their names start with.
        EXPECT_EQ(QDir(TLumetraPathManager::GetUserDataFolderPath())
                      .entryList({"*.new", "*.old", "*.journal"}, QDir::AllEntries | QDir::Hidden),
                  QStringList())
            << what;
        // The update folder must be gone too; the recovery test puts a leftover download in it.
        EXPECT_FALSE(QFileInfo::exists(GetCatalogueUpdateFolderPath())) << what;
    }

    TScopedUserEnvironment FEnvironment;
    QTemporaryDir FSources;
    TCatalogue FOld;
    TCatalogue FNew;
};

} // namespace

TEST_F(TCatalogueReplacementTest, ReplacesTheThreeFiles)
{
    WriteCatalogue(FOld);
    TCatalogueUpdateLock lock;
    // ReplaceCatalogueFiles is called with the update lock held, as the child process also does.
    ASSERT_TRUE(lock.TryLock());
    QStringList steps;
    QString reason;
    ASSERT_TRUE(ReplaceCatalogueFiles({{FSources.filePath("stations.db"), Target("stations.db")},
                                       {FSources.filePath("country.db"), Target("country.db")},
                                       {FSources.filePath("genre.db"), Target("genre.db")}},
                                      reason, [&](const QString& step) { steps << step; }))
        << reason.toStdString();
    ExpectWhole("replaced", true);
    // The callback runs before each of the twelve steps, so this list also fixes the order the
    // kill test counts through: the three stages, the three keeps, commit, the three swaps, finish
    // and clean.
    EXPECT_EQ(steps,
              QStringList({"stage stations.db", "stage country.db", "stage genre.db", "keep stations.db",
                           "keep country.db", "keep genre.db", "commit", "swap stations.db",
                           "swap country.db", "swap genre.db", "finish", "clean"}));
}

// A rename that fails after the commit turns the replacement back: the files already replaced get
// their previous content again.
TEST_F(TCatalogueReplacementTest, AFailedRenameUndoesTheReplacement)
{
    WriteCatalogue(FOld);
    TCatalogueUpdateLock lock;
    ASSERT_TRUE(lock.TryLock());
    QString reason;
    EXPECT_FALSE(ReplaceCatalogueFiles({{FSources.filePath("stations.db"), Target("stations.db")},
                                        {FSources.filePath("country.db"), Target("country.db")},
                                        {FSources.filePath("genre.db"), Target("genre.db")}},
                                       reason, [](const QString& step) {
                                           // The callback runs just before the swap of country.db.
                                           // Removing its staged .new file makes that rename fail
                                           // after stations.db has already been swapped.
                                           if (step == "swap country.db")
                                               QFile::remove(Target("country.db.new"));
                                       }));
    EXPECT_EQ(reason, "cannot put country.db in place");
    ExpectWhole("undone", false);
}

// A child process replaces the files and is killed (SIGKILL) before each of its steps in turn; the
// next start finishes or undoes what it left, so the catalogue is whole and opens: old when the kill
// came before the commit, new after it.
TEST_F(TCatalogueReplacementTest, KillAtEveryStepLeavesAllOldOrAllNew)
{
    const QString child = QCoreApplication::applicationDirPath() + "/CatalogueReplacementChild";
    bool committed = false;
    bool finished = false;
    // Stop points run from 1 until the child reports done; the bound of 30 is well above the
    // twelve steps of a full replacement.
    for (int stopAt = 1; stopAt < 30 && !finished; ++stopAt) {
        WriteCatalogue(FOld);
        QProcess process;
        process.start(child, {QString::number(stopAt), FSources.filePath("stations.db"),
                              FSources.filePath("country.db"), FSources.filePath("genre.db")});
        ASSERT_TRUE(process.waitForStarted(10000));
        QByteArray line;
        const QDeadlineTimer deadline(30000);
        // Reads until a full line arrives, the child exits, or 30 s pass.
        while (!line.endsWith('\n') && !deadline.hasExpired() && process.state() == QProcess::Running) {
            process.waitForReadyRead(100);
            line += process.readAllStandardOutput();
        }
        line += process.readAllStandardOutput();
        const std::string what = "stop at " + std::to_string(stopAt) + ": " + line.trimmed().toStdString();
        finished = line.startsWith("done");
        ASSERT_TRUE(finished || line.startsWith("step ")) << what;
        // committed turns true on the run that stopped before the commit step and stays true for
        // every later stop point.
        committed = committed || line.endsWith(" commit\n");
        if (!finished)
            ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
        ASSERT_TRUE(process.waitForFinished(30000)) << what;

        RecoverInterruptedCatalogueUpdate();
        // A stop at or before the commit step must leave the old catalogue; a later stop or a
        // finished run must leave the new one. For example, stop 7 prints "step 7 commit" and
        // expects old, and stop 8 then expects new.
        ExpectWhole(what, finished || (committed && !line.endsWith(" commit\n")));
    }
    EXPECT_TRUE(finished);
}

// States that an interrupted replacement leaves, built by hand: the journal says whether to finish
// (forward) or to undo, and lists the files that had a previous content.
TEST_F(TCatalogueReplacementTest, RecoveryFinishesOrUndoesAsTheJournalSays)
{
    struct TFile
    {
        const char* Name;
        bool TargetNew; // the target holds the new content (else the old one)
        bool Staged;    // a ".new" file with the new content
        bool Kept;      // a ".old" file with the old content
    };
    struct TCase
    {
        const char* Name;
        const char* Journal; // nullptr for none
        std::vector<TFile> Files;
        bool ExpectNew;
    };
    // Expected results: without a journal the targets stay as they are and only leftovers go, so
    // the result is old before any swap and new once the swaps are done. A forward journal
    // completes the swaps from the staged files, and an undo journal brings back the kept copies.
    const TCase cases[] = {
        {"stopped while staging",
         nullptr,
         {{"stations.db", false, true, false},
          {"country.db", false, true, false},
          {"genre.db", false, false, false}},
         false},
        {"stopped while keeping copies",
         nullptr,
         {{"stations.db", false, true, true},
          {"country.db", false, true, true},
          {"genre.db", false, true, false}},
         false},
        {"stopped in the middle of the swaps",
         "forward\nstations.db\ncountry.db\ngenre.db",
         {{"stations.db", true, false, true},
          {"country.db", false, true, true},
          {"genre.db", false, true, true}},
         true},
        {"stopped before the copies were removed",
         nullptr,
         {{"stations.db", true, false, true},
          {"country.db", true, false, true},
          {"genre.db", true, false, true}},
         true},
        {"stopped in the middle of an undo",
         "undo\nstations.db\ncountry.db\ngenre.db",
         {{"stations.db", false, false, false},
          {"country.db", true, false, true},
          {"genre.db", false, true, true}},
         false},
    };
    for (const TCase& c : cases) {
        for (const TFile& file : c.Files) {
            // Each case rewrites every target and removes the staged and kept files an earlier
            // case may have left.
            ASSERT_TRUE(WriteTestFile(Target(file.Name), file.TargetNew ? FNew[file.Name] : FOld[file.Name]));
            QFile::remove(Target(file.Name) + ".new");
            QFile::remove(Target(file.Name) + ".old");
            if (file.Staged) {
                ASSERT_TRUE(WriteTestFile(Target(file.Name) + ".new", FNew[file.Name]));
            }
            if (file.Kept) {
                ASSERT_TRUE(WriteTestFile(Target(file.Name) + ".old", FOld[file.Name]));
            }
        }
        // The journal is removed first, so a case without one does not inherit the previous case's
        // journal.
        QFile::remove(Target("catalogue.journal"));
        if (c.Journal) {
            ASSERT_TRUE(WriteTestFile(Target("catalogue.journal"), c.Journal));
        }
        ASSERT_TRUE(QDir().mkpath(GetCatalogueUpdateFolderPath()));
        // A leftover download in the update folder, which recovery must remove in every case.
        ASSERT_TRUE(WriteTestFile(GetCatalogueUpdateFolderPath() + "stations.json",
                                  "a download a killed update left"));

        RecoverInterruptedCatalogueUpdate();
        ExpectWhole(c.Name, c.ExpectNew);
    }
}

// An undo removes a file that did not exist before the replacement.
TEST_F(TCatalogueReplacementTest, UndoRemovesAFileThatWasNotThereBefore)
{
    WriteCatalogue(FOld);
    // genre.db holds new content but is absent from the journal's list, so the undo must delete
    // it.
    ASSERT_TRUE(WriteTestFile(Target("genre.db"), FNew["genre.db"]));
    ASSERT_TRUE(WriteTestFile(Target("stations.db") + ".old", FOld["stations.db"]));
    ASSERT_TRUE(WriteTestFile(Target("catalogue.journal"), "undo\nstations.db\ncountry.db"));
    RecoverInterruptedCatalogueUpdate();
    EXPECT_FALSE(QFileInfo::exists(Target("genre.db")));
    EXPECT_EQ(ReadTestFile(Target("stations.db")), FOld["stations.db"]);
    EXPECT_FALSE(QFileInfo::exists(Target("catalogue.journal")));
}

TEST_F(TCatalogueReplacementTest, RecoveryWaitsForARunningUpdateAndNothingOverwritesWhatItCannotRead)
{
    WriteCatalogue(FNew);
    ASSERT_TRUE(WriteTestFile(Target("stations.db") + ".old", FOld["stations.db"]));
    ASSERT_TRUE(WriteTestFile(Target("catalogue.journal"), "undo\nstations.db\ncountry.db\ngenre.db"));
    {
        // The lock is held only inside this block, and while it is held, recovery changes nothing
        // and the journal stays.
        TCatalogueUpdateLock running;
        ASSERT_TRUE(running.TryLock());
        RecoverInterruptedCatalogueUpdate();
        EXPECT_TRUE(CurrentCatalogue() == FNew) << "another update holds the lock";
        EXPECT_TRUE(QFileInfo::exists(Target("catalogue.journal")));
    }
    // Once the lock is released, an unreadable journal still makes recovery leave the files and
    // the kept copy alone.
    ASSERT_TRUE(WriteTestFile(Target("catalogue.journal"), "garbled"));
    RecoverInterruptedCatalogueUpdate();
    EXPECT_TRUE(CurrentCatalogue() == FNew);
    EXPECT_EQ(ReadTestFile(Target("stations.db") + ".old"), FOld["stations.db"])
        << "the only copy of the old catalogue";

    TCatalogueUpdateLock lock;
    ASSERT_TRUE(lock.TryLock());
    QString reason;
    // A new replacement refuses to start while the unreadable journal remains, and the kept copy
    // survives this as well.
    EXPECT_FALSE(ReplaceCatalogueFiles({{FSources.filePath("stations.db"), Target("stations.db")}}, reason));
    EXPECT_EQ(reason, "an interrupted replacement could not be finished");
    EXPECT_EQ(ReadTestFile(Target("stations.db") + ".old"), FOld["stations.db"]);
}
