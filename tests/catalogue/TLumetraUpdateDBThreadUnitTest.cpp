/*
 * Tests the catalogue update thread end to end against a local fixture server and, when it is
 * installed, nginx. The thread downloads the stations document, then the country and genre lists,
 * converts the stations into a dataset, and replaces stations.db, country.db and genre.db
 * together. RunUpdate starts one thread, records every state, progress and end report from its
 * three callbacks, and waits until the thread object is destroyed. The fixture first writes a
 * current catalogue and lists into a scoped user folder, so ExpectUnchanged can compare bytes
 * after a failure. Server faults are set per request path through JSON rules.
 */
#include "catalogue/TLumetraUpdateDBThreadUnit.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTimer>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "TFixtureServer.h"
#include "catalogue/TCatalogueReplacementUnit.h"
#include "catalogue/TLumetraDBStructureUnit.h"
#include "catalogue/TLumetraDBValueConverterUnit.h"
#include "catalogue/TRadiostationParamsArrayUnit.h"
#include "core/TLumetraPathManagerUnit.h"
#include "core/TLumetraRegistrySettingsUnit.h"
#include "platform/dataset/TDataSet.h"
#include "support/TScopedUserEnvironment.h"
#include "support/TTestFiles.h"

using namespace std::chrono_literals;

namespace {

using TState = TUpdateDBThreadState;
using TResult = TUpdateDBThreadWorkResult;

// The keys come in different orders, with an extra key, a lower-case identifier and a bitrate
// given as a number; all of these are accepted.
const QByteArray KStationsDocument =
    "{\"id\":\"5A3C97\",\"btr\":\"128 64\",\"cntr\":\"3A5D\",\"gnr\":\"6B2C\","
    "\"nm\":\"Радио Один\",\"extra\":[1]}\n"
    "{\"id\":\"5A3C94\",\"btr\":\"320\",\"cntr\":\"FFFF\",\"gnr\":\"6B2F\",\"nm\":\"Two\"}\n"
    "{\"nm\":\"Three\",\"gnr\":\"6b2e\",\"cntr\":\"3A5E\",\"btr\":64,\"id\":\"5a3c95\"}\n";
const QByteArray KCountries = "[{\"id\":1,\"nm\":\"Россия\"},{\"id\":2,\"nm\":\"Deutschland\"}]";
const QByteArray KGenres = "[{\"id\":1,\"nm\":\"Rock\"},{\"id\":3,\"nm\":\"Jazz\"}]";

// A stations document of count generated lines, about 90 bytes each.
QByteArray GeneratedStations(int count)
{
    // Each identifier is i in six hex digits padded with zeros; for example 255 gives "0000ff".
    QByteArray document;
    for (int i = 0; i < count; ++i)
        document += QStringLiteral("{\"id\":\"%1\",\"btr\":\"32 64 128\",\"cntr\":\"3A5D\",\"gnr\":\"6B2C\","
                                   "\"nm\":\"Generated station number %2\"}\n")
                        .arg(i, 6, 16, QLatin1Char('0'))
                        .arg(i)
                        .toUtf8();
    return document;
}

// Builds one fault rule for the server: the request path it applies to and its parameters.
QJsonObject Rule(const char* path, const QJsonObject& params)
{
    return QJsonObject{{"path", path}, {"params", params}};
}

// What one run of the update thread reported.
struct TRun
{
    TResult Result = TResult::wrFail;
    TUpdateDBFailure Failure = TUpdateDBFailure::ufNone;
    QString FailureDetail;
    // Counts end reports, which must be exactly one per run.
    int Ends = 0;
    // The value of IsDBUpdateRunning seen inside the end handler.
    bool RunningAtEnd = false;
    // Set when the thread object is destroyed, which also ends the wait.
    bool Deleted = false;
    std::vector<TState> States;
    std::vector<int> Progress;
    qint64 Milliseconds = 0;

    // With no state reported it answers tsLoadingStations, the first stage.
    TState LastState() const { return States.empty() ? TState::tsLoadingStations : States.back(); }
};

// Hooks that run inside the handlers (on the main thread), e.g. to abort.
struct THooks
{
    std::function<void(TLumetraDBUpdateThread&, TState)> OnState;
    std::function<void(TLumetraDBUpdateThread&, TState, int)> OnProgress;
    TDownloadTimeouts Timeouts;
};

// The thread is created with new and never deleted here. The wait ends when the thread destroys
// itself, or after a 40 s backstop. The handlers capture run and hooks by reference, which holds
// because the loop runs until the thread is gone.
TRun RunUpdate(const THooks& hooks = {})
{
    TRun run;
    QEventLoop loop;
    auto* thread = new TLumetraDBUpdateThread(
        [&](TLumetraDBUpdateThread& sender, TState state) {
            run.States.push_back(state);
            if (hooks.OnState)
                hooks.OnState(sender, state);
        },
        [&](TLumetraDBUpdateThread& sender, std::uint8_t percent) {
            run.Progress.push_back(percent);
            if (hooks.OnProgress)
                hooks.OnProgress(sender, run.States.back(), percent);
        },
        [&](TLumetraDBUpdateThread& sender, TResult result) {
            run.Result = result;
            run.Failure = sender.Failure();
            run.FailureDetail = sender.FailureDetail();
            // The flag is still set inside the end handler; the successful run checks that it is
            // cleared afterwards.
            run.RunningAtEnd = IsDBUpdateRunning;
            ++run.Ends;
        });
    thread->SetDownloadTimeouts(hooks.Timeouts);
    QObject::connect(thread, &QObject::destroyed, &loop, [&] {
        run.Deleted = true;
        loop.quit();
    });
    QTimer::singleShot(40000, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    thread->start();
    loop.exec();
    run.Milliseconds = timer.elapsed();
    return run;
}

class TLumetraUpdateDBThreadTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(TLumetraPathManager::GetUserDataFolderPath()));
        WriteCurrentCatalogue();
        WriteUserFile(TLumetraPathManager::GetCountryDBFilePath(), "[{\"id\":9,\"nm\":\"Old country\"}]");
        WriteUserFile(TLumetraPathManager::GetGenreDBFilePath(), "[{\"id\":9,\"nm\":\"Old genre\"}]");
        // A snapshot of the three files that ExpectUnchanged compares against.
        FOldFiles = CurrentFiles();
    }

    // The host is unset so that a later test does not reach a stopped server.
    void TearDown() override { qunsetenv("KOLVENA_CATALOGUE_HOST"); }

    void StartServer(const QByteArray& stations = KStationsDocument)
    {
        ASSERT_TRUE(FServer.Start()) << FServer.ErrorText().toStdString();
        // This variable points the update thread at the fixture server.
        qputenv("KOLVENA_CATALOGUE_HOST", FServer.HostAndPort().toUtf8());
        ServeCatalogue(stations);
    }

    void ServeCatalogue(const QByteArray& stations)
    {
        ASSERT_TRUE(FServer.WriteFile("catalogue/stations.txt", stations));
        ASSERT_TRUE(FServer.WriteFile("catalogue/country.json", KCountries));
        ASSERT_TRUE(FServer.WriteFile("catalogue/genre.json", KGenres));
    }

    // The program's fields in an order of their own, and one the update does not fill.
    static TFieldDefs CurrentFieldDefs()
    {
        TFieldDefs defs;
        defs.Add("AID", TFieldType::ftAutoInc);
        defs.Add("Title", TFieldType::ftString, 255);
        // ID is declared with a size of 6 and the extra flag the other fields do not set.
        defs.Add("ID", TFieldType::ftString, 6, true);
        defs.Add("Country", TFieldType::ftString, 4);
        defs.Add("Genre", TFieldType::ftString, 4);
        defs.Add("Bitrates", TFieldType::ftString, 64);
        defs.Add("ActiveBitrate", TFieldType::ftString, 8);
        // Rating is the field the update leaves empty.
        defs.Add("Rating", TFieldType::ftInteger);
        return defs;
    }

    // The current catalogue: two records with a chosen bitrate.
    static void WriteCurrentCatalogue()
    {
        TDataSet stations;
        stations.FieldDefs() = CurrentFieldDefs();
        stations.CreateDataSet();
        for (const char* title : {"Old one", "Old two"}) {
            stations.Append();
            // Both old records share one identifier and keep a chosen bitrate, so the test shows
            // that neither carries over.
            stations.FieldByName(u"ID").SetAsString("5A3C96");
            stations.FieldByName(u"Title").SetAsString(title);
            stations.FieldByName(u"ActiveBitrate").SetAsString("128");
            stations.Post();
        }
        stations.SaveToFile(TLumetraPathManager::GetStationsDBFilePath());
    }

    static void WriteUserFile(const QString& path, const QByteArray& content)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    static std::map<QString, QByteArray> CurrentFiles()
    {
        return {{"stations.db", ReadTestFile(TLumetraPathManager::GetStationsDBFilePath())},
                {"country.db", ReadTestFile(TLumetraPathManager::GetCountryDBFilePath())},
                {"genre.db", ReadTestFile(TLumetraPathManager::GetGenreDBFilePath())}};
    }

    // Nothing was changed and nothing was left behind.
    void ExpectUnchanged(const std::string& what) const
    {
        // Compares the three files byte for byte with the snapshot.
        EXPECT_TRUE(CurrentFiles() == FOldFiles) << what << ": the catalogue files changed";
        EXPECT_EQ(
            QDir(TLumetraPathManager::GetTempFolderPath()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
            QStringList())
            << what << ": temporary files left";
        EXPECT_EQ(QDir(TLumetraPathManager::GetUserDataFolderPath()).entryList({"*.new", "*.old"}),
                  QStringList())
            << what;
        EXPECT_FALSE(TLumetraRegistrySettings::IsRegistryParamExists(
            TLumetraRegistrySettings::LastDBUpdateDateTimeName))
            << what << ": a failed update counts as an update";
    }

    TScopedUserEnvironment FEnvironment;
    TFixtureServer FServer;
    std::map<QString, QByteArray> FOldFiles;
};

} // namespace

TEST_F(TLumetraUpdateDBThreadTest, ReplacesTheThreeFiles)
{
    StartServer();
    // The time is taken as a double date, so the recorded update time can be checked to lie
    // between before and after.
    const double before = QDateTimeToDateTime(QDateTime::currentDateTime());
    const TRun run = RunUpdate();

    EXPECT_EQ(run.Result, TResult::wrSuccess);
    EXPECT_EQ(run.Ends, 1);
    EXPECT_TRUE(run.RunningAtEnd);
    EXPECT_FALSE(IsDBUpdateRunning);
    EXPECT_TRUE(run.Deleted);
    EXPECT_EQ(run.States, (std::vector<TState>{TState::tsLoadingStations, TState::tsLoadingCountries,
                                               TState::tsLoadingGenres, TState::tsConvertingStations,
                                               TState::tsReplacingFiles}));
    // Each download ends at its range's top; three records give conversion steps 33 % and 67 %.
    EXPECT_TRUE(std::is_sorted(run.Progress.begin(), run.Progress.end()));
    // Downloads end at 30, 35 and 40. 60 and 80 are a third and two thirds of the way from 40 to
    // 100.
    for (const int expected : {30, 35, 40, 60, 80})
        EXPECT_NE(std::find(run.Progress.begin(), run.Progress.end(), expected), run.Progress.end())
            << expected;
    EXPECT_EQ(run.Progress.back(), 80);

    EXPECT_EQ(ReadTestFile(TLumetraPathManager::GetCountryDBFilePath()), KCountries);
    EXPECT_EQ(ReadTestFile(TLumetraPathManager::GetGenreDBFilePath()), KGenres);
    TDataSet stations;
    stations.LoadFromFile(TLumetraPathManager::GetStationsDBFilePath());
    // The new file keeps the current file's field order and its extra Rating field.
    EXPECT_TRUE(stations.FieldDefs() == CurrentFieldDefs());
    // AID counts from 1 in document order. Identifiers and codes keep the case they were sent in.
    // The numeric bitrate 64 is stored as text. ActiveBitrate and Rating are empty.
    const std::vector<std::vector<QString>> expected = {
        {"1", "5A3C97", "Радио Один", "3A5D", "6B2C", "128 64", "", ""},
        {"2", "5A3C94", "Two", "FFFF", "6B2F", "320", "", ""},
        {"3", "5a3c95", "Three", "3A5E", "6b2e", "64", "", ""},
    };
    ASSERT_EQ(stations.RecordCount(), 3);
    stations.First();
    for (const std::vector<QString>& record : expected) {
        std::vector<QString> actual;
        for (const char16_t* field :
             {u"AID", u"ID", u"Title", u"Country", u"Genre", u"Bitrates", u"ActiveBitrate", u"Rating"})
            actual.push_back(stations.FieldByName(field).AsString());
        EXPECT_EQ(actual, record);
        stations.Next();
    }

    const double recorded = TLumetraRegistrySettings::LastDBUpdateDateTime();
    EXPECT_GE(recorded, before);
    EXPECT_LE(recorded, QDateTimeToDateTime(QDateTime::currentDateTime()));
    EXPECT_EQ(
        QDir(TLumetraPathManager::GetTempFolderPath()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
        QStringList());
    EXPECT_EQ(QDir(TLumetraPathManager::GetUserDataFolderPath()).entryList({"*.new", "*.old"}),
              QStringList());
}

// A killed update leaves its downloads and its staged files; the next update removes them, whether
// it succeeds or fails, and one of them is refused while another update runs.
TEST_F(TLumetraUpdateDBThreadTest, RemovesWhatAKilledUpdateLeft)
{
    StartServer();
    // Leaves downloads of 100000 bytes in the update folder, a staged genre file and a kept
    // stations file, as a killed update would.
    const auto leaveLeftovers = [] {
        ASSERT_TRUE(QDir().mkpath(GetCatalogueUpdateFolderPath()));
        for (const char* name : {"stations.json", "country.json", "stations.db"})
            WriteUserFile(GetCatalogueUpdateFolderPath() + name, QByteArray(100000, 'x'));
        WriteUserFile(TLumetraPathManager::GetGenreDBFilePath() + ".new", "staged");
        WriteUserFile(TLumetraPathManager::GetStationsDBFilePath() + ".old", "kept");
    };
    leaveLeftovers();
    // The stations download fails, yet the leftovers must still be cleared.
    ASSERT_TRUE(FServer.SetFaultRules({Rule("/convert/", {{"status", 503}})}));
    EXPECT_EQ(RunUpdate().Result, TResult::wrFail);
    ExpectUnchanged("a failed update");

    leaveLeftovers();
    {
        // Holding the lock makes the update stop with ufBusy before any state is reported, and
        // without touching the files left by the other update.
        TCatalogueUpdateLock otherUpdate;
        ASSERT_TRUE(otherUpdate.TryLock());
        const TRun run = RunUpdate();
        EXPECT_EQ(run.Failure, TUpdateDBFailure::ufBusy);
        EXPECT_TRUE(run.States.empty());
        EXPECT_TRUE(QFileInfo::exists(TLumetraPathManager::GetStationsDBFilePath() + ".old"))
            << "the other update's files are left alone";
    }
    ASSERT_TRUE(FServer.SetFaultRules({}));
    EXPECT_EQ(RunUpdate().Result, TResult::wrSuccess);
    EXPECT_EQ(
        QDir(TLumetraPathManager::GetTempFolderPath()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
        QStringList());
    EXPECT_EQ(QDir(TLumetraPathManager::GetUserDataFolderPath()).entryList({"*.new", "*.old"}),
              QStringList());
}

TEST_F(TLumetraUpdateDBThreadTest, RequestsCarryAFreshRandomPair)
{
    StartServer();
    EXPECT_EQ(RunUpdate().Result, TResult::wrSuccess);
    EXPECT_EQ(RunUpdate().Result, TResult::wrSuccess);

    // Two runs of three requests each.
    const QList<QJsonObject> requests = FServer.Requests();
    ASSERT_EQ(requests.size(), 6);
    // The query must end with rnd= followed by eight upper-case hex digits.
    const QRegularExpression pair("(^|&)rnd=([0-9A-F]{8})$");
    QStringList randoms;
    for (int i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i]["path"].toString(), QStringList({"/convert/", "/country/", "/genre/"})[i % 3]);
        const QString query = requests[i]["query"].toString();
        // Only the stations request, the first of each run, asks for format=json.
        EXPECT_EQ(query.startsWith("format=json&"), i % 3 == 0) << query.toStdString();
        const QRegularExpressionMatch match = pair.match(query);
        ASSERT_TRUE(match.hasMatch()) << query.toStdString();
        randoms.append(match.captured(2));
    }
    randoms.removeDuplicates();
    // All six random values differ, so no value is reused across requests or runs.
    EXPECT_EQ(randoms.size(), 6);
}

TEST_F(TLumetraUpdateDBThreadTest, ServerFailuresChangeNothing)
{
    struct TCase
    {
        const char* Name;
        QJsonObject Rule;
        TState FailedIn;
    };
    const TCase cases[] = {
        {"stations: error status", Rule("/convert/", {{"status", 503}}), TState::tsLoadingStations},
        {"countries: error status", Rule("/country/", {{"status", 404}}), TState::tsLoadingCountries},
        {"genres: error status", Rule("/genre/", {{"status", 500}}), TState::tsLoadingGenres},
        {"stations: cut short", Rule("/convert/", {{"cut", 100}}), TState::tsLoadingStations},
        {"stations: cut short without length", Rule("/convert/", {{"cut", 100}, {"nolength", 1}}),
         TState::tsConvertingStations},
        {"stations: garbage instead of a reply", Rule("/convert/", {{"garbage", 300}}),
         TState::tsLoadingStations},
        {"stations: garbage in the body", Rule("/convert/", {{"garbage", 20}, {"garbage_at", 30}}),
         TState::tsConvertingStations},
        {"stations: endless body", Rule("/convert/", {{"endless", 1}}), TState::tsLoadingStations},
        {"countries: endless body", Rule("/country/", {{"endless", 1}}), TState::tsLoadingCountries},
        {"stations: a gigabyte", Rule("/convert/", {{"location", "/blob/1G"}}), TState::tsLoadingStations},
        {"genres: redirected elsewhere", Rule("/genre/", {{"location", "file:///etc/passwd"}}),
         TState::tsLoadingGenres},
    };
    StartServer();
    // One server serves every case; the rules are replaced before each run.
    for (const TCase& c : cases) {
        ASSERT_TRUE(FServer.SetFaultRules({c.Rule}));
        const TRun run = RunUpdate();
        EXPECT_EQ(run.Result, TResult::wrFail) << c.Name;
        EXPECT_EQ(run.LastState(), c.FailedIn) << c.Name;
        // Faults found once a download has completed, such as a body cut short without a length or
        // garbage inside the body, are reported as a bad document; the others are reported as
        // download failures.
        EXPECT_EQ(run.Failure, c.FailedIn == TState::tsConvertingStations ? TUpdateDBFailure::ufBadDocument
                                                                          : TUpdateDBFailure::ufDownload)
            << c.Name;
        EXPECT_FALSE(run.FailureDetail.isEmpty()) << c.Name;
        EXPECT_EQ(run.Ends, 1) << c.Name;
        ExpectUnchanged(c.Name);
    }
}

TEST_F(TLumetraUpdateDBThreadTest, UnreachableOrSilentServerFails)
{
    StartServer();
    ASSERT_TRUE(FServer.SetFaultRules({Rule("/country/", {{"delay", 20}})}));
    THooks hooks;
    // The one-second stall timeout ends the wait for the delayed reply, so the run stays under 10
    // s.
    hooks.Timeouts.Stall = 1s;
    TRun run = RunUpdate(hooks);
    EXPECT_EQ(run.Result, TResult::wrFail);
    EXPECT_EQ(run.LastState(), TState::tsLoadingCountries);
    EXPECT_LT(run.Milliseconds, 10000);
    ExpectUnchanged("silent server");

    // With no server, the update fails in its first stage.
    FServer.Stop();
    run = RunUpdate();
    EXPECT_EQ(run.Result, TResult::wrFail);
    EXPECT_EQ(run.LastState(), TState::tsLoadingStations);
    ExpectUnchanged("no server");
}

TEST_F(TLumetraUpdateDBThreadTest, SlowServerStillUpdates)
{
    StartServer(GeneratedStations(1000));
    ASSERT_TRUE(FServer.SetFaultRules({Rule("/convert/", {{"rate", 40000}})}));
    const TRun run = RunUpdate();
    EXPECT_EQ(run.Result, TResult::wrSuccess);
    const auto downloadSteps =
        std::count_if(run.Progress.begin(), run.Progress.end(), [](int p) { return p > 0 && p < 30; });
    EXPECT_GE(downloadSteps, 3) << "the stations download reports its progress";
    EXPECT_TRUE(std::is_sorted(run.Progress.begin(), run.Progress.end()));
    EXPECT_EQ(run.Progress.back(), 100);
    TDataSet stations;
    stations.LoadFromFile(TLumetraPathManager::GetStationsDBFilePath());
    EXPECT_EQ(stations.RecordCount(), 1000);
    stations.Last();
    // The thousandth record gets AID 1000, so AID follows document order.
    EXPECT_EQ(stations.FieldByName(u"AID").AsInteger(), 1000);
    EXPECT_EQ(stations.FieldByName(u"Title").AsString(), "Generated station number 999");
}

TEST_F(TLumetraUpdateDBThreadTest, BadStationsDocumentChangesNothing)
{
    // One good line. Each case appends a line to it or alters a copy of it.
    const QByteArray good =
        "{\"id\":\"5A3C97\",\"btr\":\"128\",\"cntr\":\"3A5D\",\"gnr\":\"6B2C\",\"nm\":\"Good\"}\n";
    struct TCase
    {
        const char* Name;
        QByteArray Document;
    };
    const TCase cases[] = {
        {"empty document", ""},
        {"not JSON", good + "station\n"},
        {"an array", good + "[\"5A3C97\",\"128\"]\n"},
        {"a missing key",
         good + "{\"id\":\"5A3C98\",\"btr\":\"128\",\"cntr\":\"3A5D\",\"nm\":\"No genre\"}\n"},
        {"an empty line between stations", good + "\n" + good},
        {"an identifier that is not hexadecimal", good + QByteArray(good).replace("5A3C97", "5A3C9G")},
        {"an identifier of seven digits", good + QByteArray(good).replace("5A3C97", "5A3C970")},
        {"a country of five digits", good + QByteArray(good).replace("3A5D", "3A5D0")},
        {"a genre that is not a text", good + QByteArray(good).replace("\"6B2C\"", "true")},
        {"a title that is an object", good + QByteArray(good).replace("\"Good\"", "{\"a\":1}")},
        {"a value that is null", good + QByteArray(good).replace("\"128\"", "null")},
        {"a line too long", good + QByteArray(good).replace("Good", QByteArray(70 * 1024, 'x'))},
        {"a line cut short", good + good.left(40)},
        {"a second object on the line", good.trimmed() + good},
        {"a station twice", good + QByteArray(good).replace("Good", "Other") + good},
        {"a station twice in another case", good + QByteArray(good).replace("5A3C97", "5a3c97")},
        {"a bitrate of 1e20", good + QByteArray(good).replace("5A3C97", "5A3C98").replace("\"128\"", "1e20")},
        {"a bitrate that is not whole",
         good + QByteArray(good).replace("5A3C97", "5A3C98").replace("\"128\"", "128.5")},
        {"a negative bitrate",
         good + QByteArray(good).replace("5A3C97", "5A3C98").replace("\"128\"", "-128")},
    };
    StartServer();
    for (const TCase& c : cases) {
        ServeCatalogue(c.Document);
        const TRun run = RunUpdate();
        EXPECT_EQ(run.Result, TResult::wrFail) << c.Name;
        EXPECT_EQ(run.LastState(), TState::tsConvertingStations) << c.Name;
        EXPECT_EQ(run.Failure, TUpdateDBFailure::ufBadDocument) << c.Name;
        EXPECT_TRUE(run.FailureDetail.startsWith("the stations document is refused: ")) << c.Name;
        ExpectUnchanged(c.Name);
    }
}

// The country and genre lists are stored as they come, so they are checked as strictly as the
// stations document: a bad one changes no file.
TEST_F(TLumetraUpdateDBThreadTest, BadListDocumentChangesNothing)
{
    struct TCase
    {
        const char* Name;
        QByteArray Document;
    };
    // Builds a one-entry list whose identifier is the mask XORed with 0xFFFF. The case names call
    // this the stored form of no country or genre, and the list must be refused.
    const auto storedAsNone = [](std::int32_t mask) {
        return QStringLiteral("[{\"id\":%1,\"nm\":\"A\"}]").arg(mask ^ 0xFFFF).toUtf8();
    };
    const TCase cases[] = {
        {"cut short", KCountries.left(20)},
        {"an HTML page", "<html><body><h1>502 Bad Gateway</h1></body></html>"},
        {"an object", "{\"id\":1,\"nm\":\"A\"}"},
        {"an empty list", "[]"},
        {"an element that is not an object", "[{\"id\":1,\"nm\":\"A\"},2]"},
        {"a name that is not a text", "[{\"id\":1,\"nm\":7}]"},
        {"no name", "[{\"id\":1}]"},
        {"no identifier", "[{\"nm\":\"A\"}]"},
        {"an identifier that is not whole", "[{\"id\":1.5,\"nm\":\"A\"}]"},
        {"a negative identifier", "[{\"id\":-1,\"nm\":\"A\"}]"},
        {"an identifier of 1e20", "[{\"id\":1e20,\"nm\":\"A\"}]"},
        {"an identifier past four digits", "[{\"id\":65536,\"nm\":\"A\"}]"},
        {"an identifier text with a letter", "[{\"id\":\"12a\",\"nm\":\"A\"}]"},
        {"an identifier text with a sign", "[{\"id\":\"+12\",\"nm\":\"A\"}]"},
        {"an identifier twice", "[{\"id\":1,\"nm\":\"A\"},{\"id\":\"1\",\"nm\":\"B\"}]"},
        {"bytes that are not UTF-8", "[{\"id\":1,\"nm\":\"\xC3\x28\"}]"},
        {"countries: the stored form of no country", storedAsNone(TLumetraDBValueConverter::CountryMask)},
        {"genres: the stored form of no genre", storedAsNone(TLumetraDBValueConverter::GenreMask)},
    };
    StartServer();
    for (const TState list : {TState::tsLoadingCountries, TState::tsLoadingGenres}) {
        const bool countries = list == TState::tsLoadingCountries;
        for (const TCase& c : cases) {
            const std::string name = (countries ? "countries, " : "genres, ") + std::string(c.Name);
            // Cases named for one list only are skipped for the other.
            if (QByteArray(c.Name).startsWith(countries ? "genres:" : "countries:"))
                continue;
            // All three documents are served again so that only the list under test is bad.
            ServeCatalogue(KStationsDocument);
            ASSERT_TRUE(
                FServer.WriteFile(countries ? "catalogue/country.json" : "catalogue/genre.json", c.Document));
            const TRun run = RunUpdate();
            EXPECT_EQ(run.Result, TResult::wrFail) << name;
            EXPECT_EQ(run.LastState(), list) << name;
            EXPECT_EQ(run.Failure, TUpdateDBFailure::ufBadDocument) << name;
            EXPECT_TRUE(run.FailureDetail.startsWith(countries ? "the country list is refused: "
                                                               : "the genre list is refused: "))
                << name << ": " << run.FailureDetail.toStdString();
            ExpectUnchanged(name);
        }
    }
}

// What the program reads: identifiers as numbers or decimal texts, other keys, a byte-order mark.
TEST_F(TLumetraUpdateDBThreadTest, AcceptsListDocumentsTheProgramReads)
{
    // A byte-order mark, an identifier given as decimal text, an extra key, identifier 0, and a
    // key order of its own.
    const QByteArray countries =
        "\xEF\xBB\xBF[{\"id\":\"65535\",\"nm\":\"Last\",\"flag\":\"x\"},{\"nm\":\"First\",\"id\":0}]";
    const QByteArray genres = QStringLiteral("[{\"id\":7,\"nm\":\"Джаз\"}]").toUtf8();
    QStringDecoder toText(QStringDecoder::Utf8);
    // The genre list is served as UTF-16LE with a byte-order mark.
    QStringEncoder toUtf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    const QByteArray genresInUtf16 = toUtf16.encode(toText.decode(genres));
    StartServer();
    ASSERT_TRUE(FServer.WriteFile("catalogue/country.json", countries));
    ASSERT_TRUE(FServer.WriteFile("catalogue/genre.json", genresInUtf16));
    const TRun run = RunUpdate();
    ASSERT_EQ(run.Result, TResult::wrSuccess) << run.FailureDetail.toStdString();
    EXPECT_EQ(ReadTestFile(TLumetraPathManager::GetCountryDBFilePath()), countries) << "stored byte for byte";
    EXPECT_EQ(ReadTestFile(TLumetraPathManager::GetGenreDBFilePath()), genresInUtf16);
    // Built from the stored genre file, it must read the UTF-16 list back.
    TGenresArray loaded;
    ASSERT_EQ(loaded.Count(), 1);
    EXPECT_EQ(loaded.Items(0).Value, QString::fromUtf8("Джаз"));
}

TEST_F(TLumetraUpdateDBThreadTest, AcceptsLineEndsMarksAndLongTexts)
{
    // 254 characters, then an emoji stored as a surrogate pair, then more text. A cut at the
    // 255-character Title field would split the pair, so the stored title stops at the 254 Ts.
    const QString longTitle = QString(254, 'T') + QString::fromUtf8("😀") + "tail";
    // Covers a leading byte-order mark, a 70-character bitrate text cut to the 64-character field,
    // CRLF line ends, a last line with no line end, and an empty bitrate and title.
    const QByteArray document =
        "\xEF\xBB\xBF{\"id\":\"000001\",\"btr\":\"" + QByteArray(70, '1') +
        "\",\"cntr\":\"0001\",\"gnr\":\"0001\",\"nm\":\"" + longTitle.toUtf8() +
        "\"}\r\n{\"id\":\"000002\",\"btr\":\"\",\"cntr\":\"0001\",\"gnr\":\"0001\",\"nm\":\"\"}";
    StartServer(document);
    EXPECT_EQ(RunUpdate().Result, TResult::wrSuccess);
    TDataSet stations;
    stations.LoadFromFile(TLumetraPathManager::GetStationsDBFilePath());
    ASSERT_EQ(stations.RecordCount(), 2);
    stations.First();
    EXPECT_EQ(stations.FieldByName(u"ID").AsString(), "000001");
    EXPECT_EQ(stations.FieldByName(u"Title").AsString(), QString(254, 'T')) << "never half a surrogate pair";
    EXPECT_EQ(stations.FieldByName(u"Bitrates").AsString(), QString(64, '1'));
    stations.Next();
    EXPECT_EQ(stations.FieldByName(u"ID").AsString(), "000002");
}

TEST_F(TLumetraUpdateDBThreadTest, AbortAtEveryStage)
{
    struct TCase
    {
        const char* Name;
        QJsonObject Rule;   // a slow body for the download to abort
        TState AbortIn;     // abort at the first progress report in this state...
        bool AtStateChange; // ...or as soon as the state is entered
        TResult Expected;
        std::vector<const char*> Requested;
    };
    // A slow body gives the hook time to abort while the download is still running.
    const QJsonObject slow{{"rate", 4096}};
    const TCase cases[] = {
        {"during the stations download",
         Rule("/convert/", slow),
         TState::tsLoadingStations,
         false,
         TResult::wrAborted,
         {"/convert/"}},
        {"during the countries download",
         Rule("/country/", slow),
         TState::tsLoadingCountries,
         false,
         TResult::wrAborted,
         {"/convert/", "/country/"}},
        {"during the genres download",
         Rule("/genre/", slow),
         TState::tsLoadingGenres,
         false,
         TResult::wrAborted,
         {"/convert/", "/country/", "/genre/"}},
        {"between two downloads", {}, TState::tsLoadingCountries, true, TResult::wrAborted, {"/convert/"}},
        {"during the conversion",
         {},
         TState::tsConvertingStations,
         false,
         TResult::wrAborted,
         {"/convert/", "/country/", "/genre/"}},
    };
    // Large documents give each stage progress reports to abort at.
    StartServer(GeneratedStations(1000));
    QByteArray bigList = "[{\"id\":0,\"nm\":\"Padding the list\"}";
    for (int id = 1; id < 1000; ++id)
        bigList += QStringLiteral(",{\"id\":%1,\"nm\":\"Padding the list\"}").arg(id).toUtf8();
    bigList += "]";
    ASSERT_TRUE(FServer.WriteFile("catalogue/country.json", bigList));
    ASSERT_TRUE(FServer.WriteFile("catalogue/genre.json", bigList));
    for (const TCase& c : cases) {
        // An empty rule serves everything without faults.
        ASSERT_TRUE(FServer.SetFaultRules(c.Rule.isEmpty() ? QJsonArray() : QJsonArray{c.Rule}));
        const int requestsBefore = static_cast<int>(FServer.Requests().size());
        THooks hooks;
        if (c.AtStateChange)
            hooks.OnState = [&](TLumetraDBUpdateThread& thread, TState state) {
                if (state == c.AbortIn)
                    thread.Abort();
            };
        else
            hooks.OnProgress = [&](TLumetraDBUpdateThread& thread, TState state, int) {
                if (state == c.AbortIn)
                    thread.Abort();
            };
        const TRun run = RunUpdate(hooks);
        EXPECT_EQ(run.Result, c.Expected) << c.Name;
        EXPECT_EQ(run.LastState(), c.AbortIn) << c.Name;
        EXPECT_LT(run.Milliseconds, 4000) << c.Name << ": the slow body was not waited for";
        // Only the requests made in this case are counted. Aborting on entry to the countries
        // stage leaves just the stations request.
        const QList<QJsonObject> requests = FServer.Requests().mid(requestsBefore);
        ASSERT_EQ(requests.size(), static_cast<qsizetype>(c.Requested.size())) << c.Name;
        for (std::size_t i = 0; i < c.Requested.size(); ++i)
            EXPECT_EQ(requests[static_cast<qsizetype>(i)]["path"].toString(), c.Requested[i]) << c.Name;
        ExpectUnchanged(c.Name);
    }
}

TEST_F(TLumetraUpdateDBThreadTest, AbortDuringReplacementHasNoEffect)
{
    StartServer();
    THooks hooks;
    // Once replacement has begun, an abort is ignored and the update completes.
    hooks.OnState = [](TLumetraDBUpdateThread& thread, TState state) {
        if (state == TState::tsReplacingFiles)
            thread.Abort();
    };
    EXPECT_EQ(RunUpdate(hooks).Result, TResult::wrSuccess);
    EXPECT_EQ(ReadTestFile(TLumetraPathManager::GetGenreDBFilePath()), KGenres);
}

// The update needs nothing from the current catalogue: a damaged or missing one is rebuilt, with the
// fields of its backup copy when that can be read, else with the program's own.
TEST_F(TLumetraUpdateDBThreadTest, DamagedOrMissingCatalogueIsRebuilt)
{
    struct TCase
    {
        const char* Name;
        const char* Current; // the content of stations.db: nullptr for none, "" for its first 40 bytes
        bool GoodBackup;
        TFieldDefs Expected;
    };
    const TCase cases[] = {
        {"missing, no backup", nullptr, false, StationsDBFieldDefs()},
        {"damaged, no backup", "broken", false, StationsDBFieldDefs()},
        {"cut short, no backup", "", false, StationsDBFieldDefs()},
        {"damaged, good backup", "broken", true, CurrentFieldDefs()},
        {"missing, good backup", nullptr, true, CurrentFieldDefs()},
    };
    StartServer();
    const QString stations = TLumetraPathManager::GetStationsDBFilePath();
    const QString backup = TLumetraPathManager::GetStationsDBBackupFilePath();
    for (const TCase& c : cases) {
        WriteCurrentCatalogue();
        QFile::remove(backup);
        if (c.GoodBackup) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(backup).path()));
            ASSERT_TRUE(QFile::copy(stations, backup));
        }
        if (c.Current)
            WriteUserFile(stations, *c.Current ? QByteArray(c.Current) : ReadTestFile(stations).left(40));
        else
            ASSERT_TRUE(QFile::remove(stations));

        const TRun run = RunUpdate();
        ASSERT_EQ(run.Result, TResult::wrSuccess) << c.Name << ": " << run.FailureDetail.toStdString();
        TDataSet rebuilt;
        rebuilt.LoadFromFile(stations);
        EXPECT_EQ(rebuilt.RecordCount(), 3) << c.Name;
        // The rebuild uses the backup's fields when the backup can be read, and the program's own
        // fields otherwise.
        EXPECT_TRUE(rebuilt.FieldDefs() == c.Expected) << c.Name;
        EXPECT_EQ(ReadTestFile(TLumetraPathManager::GetGenreDBFilePath()), KGenres) << c.Name;
    }
}

TEST_F(TLumetraUpdateDBThreadTest, FailedReplacementRestoresTheOldFiles)
{
    StartServer();
    // A genre list that cannot be replaced: the stations and countries already replaced come back.
    const QString genre = TLumetraPathManager::GetGenreDBFilePath();
    // The genre file is replaced by a folder with content, so it cannot be replaced.
    ASSERT_TRUE(QFile::remove(genre));
    ASSERT_TRUE(QDir().mkpath(genre + "/inside"));
    // The snapshot is taken after that change, so the folder counts as the expected state.
    FOldFiles = CurrentFiles();
    const TRun run = RunUpdate();
    EXPECT_EQ(run.Result, TResult::wrFail);
    EXPECT_EQ(run.LastState(), TState::tsReplacingFiles);
    EXPECT_EQ(run.Failure, TUpdateDBFailure::ufReplace);
    EXPECT_EQ(run.FailureDetail, "genre.db is not a file");
    // The stations and country files that were already replaced are put back.
    ExpectUnchanged("genre.db cannot be replaced");
    EXPECT_TRUE(QFileInfo(genre + "/inside").isDir());
}

namespace {

// A port that was free a moment ago on 127.0.0.1.
quint16 FreePort()
{
    // Binding to port 0 lets the system choose a port, which is read back. The socket is then
    // closed, so the port may be taken again before nginx binds it. A failure returns 0, which
    // Start checks.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    quint16 port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

// nginx in the foreground with a configuration of its own in a temporary folder, serving the three
// catalogue documents as static files.
class TNginxCatalogueServer
{
public:
    ~TNginxCatalogueServer()
    {
        // Asks nginx to stop, and kills it when it has not stopped within five seconds.
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.terminate();
            if (!FProcess.waitForFinished(5000)) {
                FProcess.kill();
                FProcess.waitForFinished(5000);
            }
        }
    }

    bool Start(const QByteArray& stations, const QByteArray& countries, const QByteArray& genres)
    {
        const QString root = FFolder.path();
        FPort = FreePort();
        // nginx runs in the foreground as one process, with its pid file, logs and temporary paths
        // all inside the folder. The three request paths map to the static files, and /convert
        // takes an optional trailing slash.
        const QByteArray configuration =
            QStringLiteral(
                "daemon off;\nmaster_process off;\npid %1/nginx.pid;\nerror_log %1/error.log;\n"
                "events { worker_connections 32; }\n"
                "http {\n  access_log off;\n  client_body_temp_path %1/tmp;\n  proxy_temp_path %1/tmp;\n"
                "  fastcgi_temp_path %1/tmp;\n  uwsgi_temp_path %1/tmp;\n  scgi_temp_path %1/tmp;\n"
                "  server {\n    listen 127.0.0.1:%2;\n    root %1/www;\n"
                "    location ~ ^/convert/?$ { default_type application/json; try_files /convert.json =404; "
                "}\n"
                "    location = /country/ { default_type application/json; try_files /country.json =404; }\n"
                "    location = /genre/ { default_type application/json; try_files /genre.json =404; }\n"
                "  }\n}\n")
                .arg(root)
                .arg(FPort)
                .toUtf8();
        if (FPort == 0 || !QDir().mkpath(root + "/www") || !QDir().mkpath(root + "/tmp") ||
            !Write("nginx.conf", configuration) || !Write("www/convert.json", stations) ||
            !Write("www/country.json", countries) || !Write("www/genre.json", genres))
            return false;
        FProcess.setProcessChannelMode(QProcess::ForwardedChannels);
        FProcess.start("/usr/sbin/nginx",
                       {"-p", root, "-c", root + "/nginx.conf", "-e", root + "/error.log"});
        if (!FProcess.waitForStarted(5000))
            return false;
        // Ready once it accepts connections.
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (FProcess.state() == QProcess::NotRunning)
                return false;
            const int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(FPort);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
            close(fd);
            if (connected)
                return true;
            FProcess.waitForFinished(50);
        }
        return false;
    }

    QString HostAndPort() const { return QStringLiteral("127.0.0.1:%1").arg(FPort); }
    QString ErrorLog() const { return QString::fromUtf8(ReadTestFile(FFolder.filePath("error.log"))); }

private:
    bool Write(const QString& name, const QByteArray& content) const
    {
        QFile file(FFolder.filePath(name));
        // Succeeds only when every byte was written.
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    }

    QTemporaryDir FFolder;
    QProcess FProcess;
    quint16 FPort = 0;
};

} // namespace

TEST_F(TLumetraUpdateDBThreadTest, UpdatesFromNginx)
{
    // Without nginx installed the test is skipped, not failed.
    if (!QFileInfo::exists("/usr/sbin/nginx"))
        GTEST_SKIP() << "/usr/sbin/nginx is not installed (Debian package nginx-light)";
    TNginxCatalogueServer nginx;
    ASSERT_TRUE(nginx.Start(GeneratedStations(500), KCountries, KGenres)) << nginx.ErrorLog().toStdString();
    qputenv("KOLVENA_CATALOGUE_HOST", nginx.HostAndPort().toUtf8());

    const TRun run = RunUpdate();
    ASSERT_EQ(run.Result, TResult::wrSuccess) << nginx.ErrorLog().toStdString();
    EXPECT_EQ(run.Progress.back(), 100);
    EXPECT_EQ(ReadTestFile(TLumetraPathManager::GetCountryDBFilePath()), KCountries);
    EXPECT_EQ(ReadTestFile(TLumetraPathManager::GetGenreDBFilePath()), KGenres);
    TDataSet stations;
    stations.LoadFromFile(TLumetraPathManager::GetStationsDBFilePath());
    EXPECT_EQ(stations.RecordCount(), 500);
    stations.First();
    EXPECT_EQ(stations.FieldByName(u"Title").AsString(), "Generated station number 0");
}
