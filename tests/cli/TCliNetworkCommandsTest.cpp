/*
 * Runs the command-line program's update-catalogue and check-update commands against a local
 * fixture server, whose address reaches the child through environment variables. SetUp starts the
 * server and saves an empty stations database. It also publishes a 2000-line stations document and
 * one-element country and genre lists. It keeps the old stations bytes so that every failure can
 * prove the file untouched. Update output is a sequence of state, progress and reason lines ending
 * in one result line; exit code 0 is success, 1 failure, 2 usage and 3 an interrupt.
 */
#include <csignal>

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>

#include "TFixtureServer.h"
#include "catalogue/TCatalogueReplacementUnit.h"
#include "catalogue/TLumetraDBStructureUnit.h"
#include "core/TLumetraPathManagerUnit.h"
#include "platform/dataset/TDataSet.h"
#include "platform/registry/TRegistry.h"
#include "platform/shell/TApplicationVersion.h"
#include "support/TScopedUserEnvironment.h"
#include "update/Updater.h"
#include "support/TTestFiles.h"

namespace {

class TCliNetworkCommandsTest : public testing::Test
{
protected:
    struct TResult
    {
        int ExitCode = -1;
        QString Out;
        QString Err;
    };

    void SetUp() override
    {
        // The server must run before its host and port can be exported.
        ASSERT_TRUE(FServer.Start()) << FServer.ErrorText().toStdString();
        // Set in this process, so every child started later inherits them.
        qputenv("KOLVENA_CATALOGUE_HOST", FServer.HostAndPort().toUtf8());
        qputenv("KOLVENA_UPDATE_HOST", FServer.HostAndPort().toUtf8());
        qputenv("KOLVENA_WEB_HOST", "web.example");
        ASSERT_TRUE(QDir().mkpath(TLumetraPathManager::GetUserDataFolderPath()));
        // A stations file with the right fields and no records.
        TDataSet stations;
        stations.FieldDefs() = StationsDBFieldDefs();
        stations.CreateDataSet();
        stations.SaveToFile(TLumetraPathManager::GetStationsDBFilePath());
        QByteArray document;
        // One JSON object per line. The ID is the index as six zero-padded hex digits and the name
        // is S plus the index, so index 255 gives ID 0000ff and name S255, and 2000 distinct
        // stations arrive.
        for (int i = 0; i < 2000; ++i)
            document +=
                QStringLiteral(
                    "{\"id\":\"%1\",\"btr\":\"128\",\"cntr\":\"0001\",\"gnr\":\"0002\",\"nm\":\"S%2\"}\n")
                    .arg(i, 6, 16, QLatin1Char('0'))
                    .arg(i)
                    .toUtf8();
        ASSERT_TRUE(FServer.WriteFile("catalogue/stations.txt", document));
        ASSERT_TRUE(FServer.WriteFile("catalogue/country.json", "[{\"id\":1,\"nm\":\"C\"}]"));
        ASSERT_TRUE(FServer.WriteFile("catalogue/genre.json", "[{\"id\":2,\"nm\":\"G\"}]"));
        // Read after saving, so it holds exactly what a failed or aborted update must leave in
        // place.
        FOldStations = ReadTestFile(TLumetraPathManager::GetStationsDBFilePath());
    }

    void TearDown() override
    {
        // Removed so that later tests in the same process do not reach this server.
        for (const char* name : {"KOLVENA_CATALOGUE_HOST", "KOLVENA_UPDATE_HOST", "KOLVENA_WEB_HOST"})
            qunsetenv(name);
    }

    // Kept apart from Finish so a test can act on the running process in between.
    void Start(const QStringList& arguments)
    {
        FProcess.start(qEnvironmentVariable("KOLVENA_BIN_DIR") + "/kolvena-cli", arguments);
        ASSERT_TRUE(FProcess.waitForStarted(5000));
    }

    TResult Finish()
    {
        // The 30-second wait is checked but not fatal, so the output is still returned.
        EXPECT_TRUE(FProcess.waitForFinished(30000));
        return {FProcess.exitCode(), QString::fromUtf8(FProcess.readAllStandardOutput()),
                QString::fromUtf8(FProcess.readAllStandardError())};
    }

    TResult Run(const QStringList& arguments)
    {
        Start(arguments);
        return Finish();
    }

    TScopedUserEnvironment FEnvironment;
    TFixtureServer FServer;
    // A member rather than a local, so Start and Finish work on one process.
    QProcess FProcess;
    QByteArray FOldStations;
};

} // namespace

TEST_F(TCliNetworkCommandsTest, UpdateCatalogueReportsStatesProgressAndResult)
{
    const TResult result = Run({"update-catalogue"});
    EXPECT_EQ(result.ExitCode, 0) << result.Err.toStdString();
    // The run must open with loading stations. The other states and progress lines may come
    // anywhere before the final success line.
    EXPECT_TRUE(result.Out.startsWith("state tsLoadingStations\n")) << result.Out.toStdString();
    for (const char* line :
         {"state tsLoadingCountries\n", "state tsLoadingGenres\n", "state tsConvertingStations\n",
          "progress 40\n", "state tsReplacingFiles\n", "progress 100\n"})
        EXPECT_TRUE(result.Out.contains(line)) << line;
    EXPECT_TRUE(result.Out.endsWith("result wrSuccess\n")) << result.Out.toStdString();
    TDataSet stations;
    stations.LoadFromFile(TLumetraPathManager::GetStationsDBFilePath());
    // All 2000 lines of the served document end up as records.
    EXPECT_EQ(stations.RecordCount(), 2000);
}

// Each failure is printed with its reason before the result.
TEST_F(TCliNetworkCommandsTest, UpdateCatalogueFailureReasonsAndUsage)
{
    struct TCase
    {
        const char* Name;
        QJsonArray Rules;
        bool Busy; // another update holds the lock
        const char* Reason;
    };
    // Builds a one-rule list: requests whose path matches get the given fault parameters.
    const auto rule = [](const char* path, const QJsonObject& params) {
        return QJsonArray{QJsonObject{{"path", path}, {"params", params}}};
    };
    // An HTTP 502 for the genre list, a redirect to another page for the country list, a stations
    // reply cut short and refused at the first line that is not a whole object, and a held update
    // lock.
    const TCase cases[] = {
        {"an error status", rule("/genre/", {{"status", 502}}), false,
         "reason ufDownload: the genre list could not be downloaded: The requested URL returned error: "
         "502\n"},
        {"a page instead of the list", rule("/country/", {{"location", "/blob/100"}}), false,
         "reason ufBadDocument: the country list is refused: not a JSON array\n"},
        {"a stations document cut short", rule("/convert/", {{"cut", 1000}, {"nolength", 1}}), false,
         "reason ufBadDocument: the stations document is refused: line 16: not a JSON object\n"},
        {"another update running", {}, true, "reason ufBusy: another catalogue update is running\n"},
    };
    for (const TCase& c : cases) {
        // Each case installs its own rules in place of the previous case's; the busy case installs
        // none.
        ASSERT_TRUE(FServer.SetFaultRules(c.Rules));
        // Rebuilt each iteration, so only the busy case holds the lock while the command runs.
        TCatalogueUpdateLock otherUpdate;
        if (c.Busy) {
            ASSERT_TRUE(otherUpdate.TryLock());
        }
        const TResult failed = Run({"update-catalogue"});
        EXPECT_EQ(failed.ExitCode, 1) << c.Name;
        // The reason line must come right before the failure result, at the very end of the
        // output.
        EXPECT_TRUE(failed.Out.endsWith(QString(c.Reason) + "result wrFail\n"))
            << c.Name << ": " << failed.Out.toStdString();
        // No failure may touch the stations file.
        EXPECT_EQ(ReadTestFile(TLumetraPathManager::GetStationsDBFilePath()), FOldStations) << c.Name;
    }

    // An extra argument is a usage error: exit code 2, with the usage text on standard error.
    const TResult usage = Run({"update-catalogue", "now"});
    EXPECT_EQ(usage.ExitCode, 2);
    EXPECT_TRUE(usage.Err.contains("Usage: kolvena-cli update-catalogue")) << usage.Err.toStdString();
}

// An update needs nothing from the current catalogue, so it repairs a damaged one.
TEST_F(TCliNetworkCommandsTest, UpdateCatalogueRepairsADamagedCatalogue)
{
    QFile stations(TLumetraPathManager::GetStationsDBFilePath());
    ASSERT_TRUE(stations.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Bytes that cannot be loaded as a dataset.
    stations.write("damaged");
    stations.close();
    const TResult result = Run({"update-catalogue"});
    EXPECT_EQ(result.ExitCode, 0) << result.Out.toStdString();
    TDataSet repaired;
    repaired.LoadFromFile(TLumetraPathManager::GetStationsDBFilePath());
    EXPECT_EQ(repaired.RecordCount(), 2000);
}

TEST_F(TCliNetworkCommandsTest, InterruptAbortsTheUpdateCleanly)
{
    // The rate rule slows the stations download, so the process is still working when the first
    // progress line appears.
    ASSERT_TRUE(
        FServer.SetFaultRules({QJsonObject{{"path", "/convert/"}, {"params", QJsonObject{{"rate", 4096}}}}}));
    Start({"update-catalogue"});
    const QDeadlineTimer deadline(10000);
    QByteArray out;
    // Collects output until the first progress line, the 10-second deadline or the end of the
    // process, whichever comes first.
    while (!out.contains("progress") && !deadline.hasExpired() && FProcess.state() == QProcess::Running) {
        FProcess.waitForReadyRead(100);
        out += FProcess.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains("progress")) << out.constData();
    ::kill(static_cast<pid_t>(FProcess.processId()), SIGINT);
    const TResult result = Finish();
    EXPECT_EQ(result.ExitCode, 3) << result.Err.toStdString();
    EXPECT_TRUE(result.Out.endsWith("result wrAborted\n")) << result.Out.toStdString();
    // The interrupted update leaves the stations file as it was and the temporary folder empty.
    EXPECT_EQ(ReadTestFile(TLumetraPathManager::GetStationsDBFilePath()), FOldStations);
    EXPECT_EQ(
        QDir(TLumetraPathManager::GetTempFolderPath()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
        QStringList());
}

TEST_F(TCliNetworkCommandsTest, CheckUpdatePrintsTheOfferAndTheDownloadPage)
{
    const TApplicationVersion program = GetApplicationVersion();
    // A major number one above the running program's makes the offered version newer.
    const QString newer = QStringLiteral("%1.0.0.0").arg(program.Major + 1);
    // The version file holds the version, an empty line and the change notes, with CRLF line ends;
    // the CRLF after the note survives into the output.
    ASSERT_TRUE(FServer.WriteFile("updates/59.txt", (newer + "\r\n\r\nFaster\r\n").toUtf8()));

    const TResult result = Run({"check-update", "--skip"});
    EXPECT_EQ(result.ExitCode, 0) << result.Err.toStdString();
    // The offer goes to standard output, with the download page built on the web host set in
    // SetUp; the result line goes to standard error.
    EXPECT_EQ(result.Out, QString::fromUtf8("Обнаружена новая версия программы\nВерсия  ") + newer +
                              QString::fromUtf8("\n●  Faster\r\n[x] пропустить эту версию\n"
                                                "[Перейти на страницу загрузки] [Отмена]\n"
                                                "http://web.example/download/\n"));
    EXPECT_EQ(result.Err, "result ucOffered\n");
    TRegistry registry;
    // --skip leaves a registry mark that holds the running program's version.
    ASSERT_TRUE(registry.OpenKeyReadOnly(KUpdateCheckMarkKey));
    EXPECT_EQ(registry.ReadString(KUpdateCheckMarkValue), program.ToString());

    // Right after that check, an automatic check is not due: it prints nothing and reports
    // ucNotDue.
    const TResult automatic = Run({"check-update", "--auto"});
    EXPECT_EQ(automatic.ExitCode, 0);
    EXPECT_EQ(automatic.Out, "");
    EXPECT_EQ(automatic.Err, "result ucNotDue\n");
}

TEST_F(TCliNetworkCommandsTest, CheckUpdateWithoutReply)
{
    // With the server stopped no reply comes, giving exit code 1 and a network error text on
    // standard output.
    FServer.Stop();
    const TResult result = Run({"check-update"});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Out, QString::fromUtf8("[error] \nНе удалось проверить обновление программы\r\n"
                                            "Проверьте подключение к сети\n"));
    // --later is not an option of this command, so the run ends as a usage error.
    EXPECT_EQ(Run({"check-update", "--later"}).ExitCode, 2);
}
