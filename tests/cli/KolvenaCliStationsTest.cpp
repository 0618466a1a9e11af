/*
 * Runs the command-line program's stations command as a child process over files the fixture
 * writes, then checks its text output and exit code. Each station row holds a 1-based number,
 * title, country, genre and space-separated bitrates, all separated by tabs. After the rows, each
 * list follows as a caption line and indented entries of index, tab, name and count. Exit code 0
 * means success, 1 means a data file is missing or cannot be restored, and 2 means a usage error.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include "TCatalogueFixture.h"
#include "core/TLumetraPathManagerUnit.h"

namespace {

class TCliStationsTest : public TCatalogueFixture
{
protected:
    struct TResult
    {
        int ExitCode;
        QString Out;
        QString Err;
    };

    static TResult Run(const QStringList& arguments)
    {
        QProcess process;
        // The command name goes ahead of the caller's options, and the binary folder comes from
        // the environment.
        process.start(qEnvironmentVariable("KOLVENA_BIN_DIR") + "/kolvena-cli", QStringList{"stations"} + arguments);
        // EXPECT rather than ASSERT, so a run past 20 seconds is reported and its partial output
        // is still returned.
        EXPECT_TRUE(process.waitForFinished(20000));
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }
};

TEST_F(TCliStationsTest, ListsMatchingStationsWithFacetCounts)
{
    WriteDefaultFiles();
    const TResult result = Run({"--title", "rock"});
    ASSERT_EQ(result.ExitCode, 0) << result.Err.toStdString();
    const QStringList lines = result.Out.split('\n');
    EXPECT_EQ(lines.value(0), "1\tRock Antenne\tGermany\tRock\t64 128");
    // Both rock stations match regardless of case.
    EXPECT_EQ(lines.value(1), "2\tClassic Rock FM\tFrance\tRock\t128");
    EXPECT_EQ(lines.value(2), QString::fromUtf8("Все страны:"));
    EXPECT_TRUE(result.Out.contains("  0\tFrance - 1\n  1\tGermany - 1\n")) << result.Out.toStdString();
    // Rock Antenne's 128 and Classic Rock FM's 128 both fall in the second range, which makes 2;
    // Rock Antenne's 64 goes to the first.
    EXPECT_TRUE(result.Out.contains(QString::fromUtf8("  1\tот 64 до 128 - 2\n"))) << result.Out.toStdString();
}

TEST_F(TCliStationsTest, CombinesChoicesAndListsFavouritesAndHistory)
{
    WriteDefaultFiles();
    const auto& s = DefaultStations();
    WriteFavourites({s[2], s[4]});
    WriteHistory({{s[3], 46000.0}});
    // Indices follow list order, so country 2 and bitrate 2 are the last country and the 128-320
    // range.
    const TResult country = Run({"--country", "2", "--bitrate", "2"});
    // Subtracting the lines that hold two spaces, the indented list entries, leaves the station
    // rows and the caption lines.
    EXPECT_EQ(country.Out.count('\n') - country.Out.count("  "), 5) << country.Out.toStdString();
    EXPECT_TRUE(country.Out.startsWith(QString::fromUtf8("1\tРусское Радио\tРоссия\tPop\t128 192\n2\tРок-Волна")));

    const TResult favourites = Run({"--favourites"});
    // The favourites view lists only the stations written as favourites.
    EXPECT_TRUE(favourites.Out.startsWith(QString::fromUtf8("1\tРок-Волна\t"))) << favourites.Out.toStdString();
    const TResult history = Run({"--history", "--time", "0"});
    EXPECT_EQ(history.ExitCode, 0);
    // A time choice is accepted only together with --history; choice 0 still prints the time list
    // under its all-time caption.
    EXPECT_TRUE(history.Out.contains(QString::fromUtf8("За всё время:"))) << history.Out.toStdString();
}

TEST_F(TCliStationsTest, DamagedCatalogueIsRestoredOrReported)
{
    WriteDefaultFiles();
    ASSERT_EQ(Run({}).ExitCode, 0); // a good run leaves the backups
    QFile damaged(TLumetraPathManager::GetStationsDBFilePath());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Junk contents make the file unreadable; the next run takes the backup and still finds Jazz
    // Lounge.
    damaged.write("broken");
    damaged.close();
    EXPECT_EQ(Run({"--title", "jazz"}).Out.section('\n', 0, 0), "1\tJazz Lounge\tFrance\tJazz\t32 64");

    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("broken");
    damaged.close();
    // With the backup gone nothing can be restored, so the run ends with exit code 1 and the
    // damage message.
    QFile::remove(TLumetraPathManager::GetStationsDBBackupFilePath());
    const TResult result = Run({});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_TRUE(result.Err.contains(QString::fromUtf8("Файл базы станций повреждён"))) << result.Err.toStdString();
}

// Before "kolvena -install" the data files are missing, not damaged; a missing file with a backup
// copy is restored like a damaged one.
TEST_F(TCliStationsTest, MissingDataFileIsReportedAsMissing)
{
    struct TCase
    {
        const char* Name;
        QString File;
    };
    const TCase cases[] = {
        {"stations.db", TLumetraPathManager::GetStationsDBFilePath()},
        {"favourites.db", TLumetraPathManager::GetFavouritesDBFilePath()},
        {"userstations.db", TLumetraPathManager::GetUserStationsDBFilePath()},
    };
    for (const TCase& c : cases) {
        WriteDefaultFiles();
        // Each iteration rewrites all the files and then removes one, so only that file is
        // missing.
        QFile::remove(c.File);
        const TResult result = Run({});
        EXPECT_EQ(result.ExitCode, 1) << c.Name;
        EXPECT_TRUE(result.Err.contains(QString(c.Name) + " is missing")) << c.Name << ": " << result.Err.toStdString();
        // A missing file must not be reported with the damaged-file wording.
        EXPECT_FALSE(result.Err.contains(QString::fromUtf8("повреждён"))) << c.Name << ": " << result.Err.toStdString();
    }

    WriteDefaultFiles();
    ASSERT_EQ(Run({}).ExitCode, 0); // a good run leaves the backups
    QFile::remove(TLumetraPathManager::GetStationsDBFilePath());
    EXPECT_EQ(Run({"--title", "jazz"}).Out.section('\n', 0, 0), "1\tJazz Lounge\tFrance\tJazz\t32 64");
}

TEST_F(TCliStationsTest, UsageErrors)
{
    // A missing value, a non-number, an unknown option, both views at once, and a time choice
    // outside the history view all end with exit code 2.
    for (const QStringList& arguments : {QStringList{"--country"}, QStringList{"--country", "x"}, QStringList{"--bogus", "1"},
                                         QStringList{"--favourites", "--history"}, QStringList{"--time", "1"}}) {
        EXPECT_EQ(Run(arguments).ExitCode, 2) << arguments.join(' ').toStdString();
    }
}

} // namespace
