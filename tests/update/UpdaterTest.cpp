/*
 * Tests the update check. RunUpdateCheck fetches the update file from a local fixture server and
 * reads its first line as a version. It then offers that version through the dialog, says there is
 * nothing newer, or reports a failure. For an automatic run it may first decide from a registry
 * mark that no check is due. The fixture sets the server through environment variables, fixes
 * today's date and records waits instead of sleeping, so retries run at once.
 */
#include "update/Updater.h"

#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <utility>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include "TFixtureServer.h"
#include "platform/http/TUserProxySettings.h"
#include "platform/registry/TRegistry.h"
#include "support/TScopedUserEnvironment.h"

using namespace std::chrono_literals;

namespace {

const TApplicationVersion KProgramVersion{2, 5, 3, 100};
const QDate KToday(2026, 12, 12);
// Today's mark: 12 * 4096 + 12 = 49164 for KToday; the day before is 12 * 4096 + 11.
const QString KTodayStamp = QString::number(12 * 4096 + 12);
// The first line is the version and the second is skipped. The lines after it, up to the first
// blank one, become the changes, so "not a change" is left out.
const QByteArray KNewerReply =
    "2.6.0.0\r\nignored\r\n  Faster start \r\n\tNew skin\r\n   \r\nnot a change\r\n";

// Answers like a user and records what the check showed, from whichever thread calls it.
class TRecordingDialog : public IUpdateOfferDialog
{
public:
    // Guarded by the lock because StartUpdateCheck calls the dialog from its own thread; the
    // thread id is kept to prove that.
    TOfferAnswer ShowOffer(const QString& versionText, const QString& changesText, bool& skip) override
    {
        const std::lock_guard lock(FLock);
        Offers.push_back({versionText, changesText});
        Threads.push_back(std::this_thread::get_id());
        skip = Skip;
        return Answer;
    }
    void ShowMessage(const QString& caption, const QString& text, TUpdateMessageKind kind) override
    {
        const std::lock_guard lock(FLock);
        Messages.push_back({caption, text, kind});
    }
    void OpenDownloadPage(const QString& url) override
    {
        const std::lock_guard lock(FLock);
        OpenedPages.push_back(url);
    }

    struct TOffer
    {
        QString VersionText;
        QString ChangesText;
    };
    struct TMessage
    {
        QString Caption;
        QString Text;
        TUpdateMessageKind Kind;
    };
    // Skip and Answer are set before a check; the vectors are read after the check has ended.
    bool Skip = false;
    TOfferAnswer Answer = TOfferAnswer::oaDownload;
    std::vector<TOffer> Offers;
    std::vector<std::thread::id> Threads;
    std::vector<TMessage> Messages;
    std::vector<QString> OpenedPages;

private:
    std::mutex FLock;
};

class UpdaterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Stops the test at once if the fixture server cannot start, printing its error.
        ASSERT_TRUE(FServer.Start()) << FServer.ErrorText().toStdString();
        qputenv("KOLVENA_UPDATE_HOST", FServer.HostAndPort().toUtf8());
        qputenv("KOLVENA_WEB_HOST", "web.example:8080");
        FOptions.ProgramVersion = KProgramVersion;
        // A fixed date keeps the day mark predictable.
        FOptions.UtcToday = [] { return KToday; };
        // Each wait the check asks for is recorded instead of slept.
        FOptions.Sleep = [this](std::chrono::milliseconds wait) { FWaits.push_back(wait); };
    }
    void TearDown() override
    {
        // Removes the host overrides so they do not reach other tests.
        qunsetenv("KOLVENA_UPDATE_HOST");
        qunsetenv("KOLVENA_WEB_HOST");
    }

    // Every check requests /updates/59.txt, so serving a reply means writing that file under the
    // server root.
    void ServeReply(const QByteArray& reply) { ASSERT_TRUE(FServer.WriteFile("updates/59.txt", reply)); }

    TUpdateCheckResult Check(TUpdateCheckMode mode) { return RunUpdateCheck(mode, FDialog, FOptions); }

    // Writes the mark as an expandable string, the type the check itself stores.
    static void WriteMark(const QString& mark)
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(KUpdateCheckMarkKey, true));
        registry.WriteExpandString(KUpdateCheckMarkValue, mark);
    }

    // The stored mark, or "<none>".
    static QString Mark()
    {
        TRegistry registry;
        if (!registry.OpenKeyReadOnly(KUpdateCheckMarkKey) || !registry.ValueExists(KUpdateCheckMarkValue))
            return QStringLiteral("<none>");
        EXPECT_EQ(registry.GetDataType(KUpdateCheckMarkValue), TRegDataType::rdExpandString);
        return registry.ReadString(KUpdateCheckMarkValue);
    }

    // Counts only requests for the update file, so a count can be compared before and after a
    // check.
    int UpdateRequests() const
    {
        int count = 0;
        for (const QJsonObject& request : FServer.Requests())
            count += request["path"].toString() == "/updates/59.txt";
        return count;
    }

    TScopedUserEnvironment FEnvironment;
    TFixtureServer FServer;
    TRecordingDialog FDialog;
    TUpdateCheckOptions FOptions;
    std::vector<std::chrono::milliseconds> FWaits;
};

} // namespace

TEST(UpdaterVersion, ParsesEachPartUpToItsFirstNonDigit)
{
    struct TCase
    {
        const char* Text;
        std::optional<TApplicationVersion> Expected;
    };
    // Each part is read up to its first non-digit, so "+7", "-0", "x5" and "12abc" give 7, 0, 0
    // and 12. Missing parts are 0, and parts after the fourth are ignored. An empty text, a
    // leading space, a part over 65535 or a negative non-zero part gives no version.
    const TCase cases[] = {
        {"1.2.3.4", TApplicationVersion{1, 2, 3, 4}},
        {"3.1", TApplicationVersion{3, 1, 0, 0}},
        {"+7.-0.x5.12abc", TApplicationVersion{7, 0, 0, 12}},
        {"65535.65535.65535.65535", TApplicationVersion{65535, 65535, 65535, 65535}},
        {"1.2.3.4.5", TApplicationVersion{1, 2, 3, 4}},
        {"2.0.0.0\n\nFixed a crash.\nNew skin", TApplicationVersion{2, 0, 0, 0}},
        // Not versions: nothing to read, or parts that 16 bits cannot hold (they must not wrap).
        {"", std::nullopt},
        {" 1.2.3.4", std::nullopt},
        {"65536.0.0.0", std::nullopt},
        {"70000.1.1.1", std::nullopt},
        {"1.99999999999999999999.0.0", std::nullopt},
        {"-1.-1.-1.-1", std::nullopt},
        {"3.-1", std::nullopt},
    };
    for (const TCase& c : cases) {
        const std::optional<TApplicationVersion> version = ParseUpdateVersion(QString::fromUtf8(c.Text));
        ASSERT_EQ(version.has_value(), c.Expected.has_value()) << c.Text;
        if (version) {
            EXPECT_EQ(version->ToString().toStdString(), c.Expected->ToString().toStdString()) << c.Text;
        }
    }
    // A byte-order mark before the digits also gives no version.
    EXPECT_FALSE(ParseUpdateVersion(QChar(0xFEFF) + QStringLiteral("9.0.0.0")));
}

TEST(UpdaterVersion, ComparesPartsInOrder)
{
    EXPECT_TRUE(IsNewerVersion({3, 0, 0, 0}, {2, 9, 9, 9}));
    EXPECT_TRUE(IsNewerVersion({2, 5, 4, 0}, {2, 5, 3, 100}));
    // 65535, compared as an unsigned part, is larger than 2.
    EXPECT_TRUE(IsNewerVersion({65535, 0, 0, 0}, {2, 0, 0, 0})); // compared unsigned
    EXPECT_FALSE(IsNewerVersion({2, 5, 3, 100}, {2, 5, 3, 100}));
    EXPECT_FALSE(IsNewerVersion({2, 4, 9, 999}, {2, 5, 0, 0}));
}

TEST(UpdaterReply, SplitsVersionLineAndChanges)
{
    struct TCase
    {
        const char* Reply;
        const char* VersionLine;
        const char* Changes;
    };
    // Only CRLF ends a line, so a reply split by bare line feeds is all version line. Each change
    // is trimmed at both ends and gets the "●  " prefix. A blank third line means no changes. In
    // the last case control characters become U+FFFD in both parts, while the tab stays.
    const TCase cases[] = {
        {"2.6.0.0\r\nignored\r\n  Faster start \r\n\tNew skin\r\n   \r\nnot a change\r\n", "2.6.0.0",
         "●  Faster start\r\n●  New skin\r\n"},
        {"2.6.0.0\r\nignored\r\nLast change without line end", "2.6.0.0",
         "●  Last change without line end\r\n"},
        {"2.6.0.0\nignored\nchange", "2.6.0.0\nignored\nchange", ""},
        {"2.6.0.0\r\nonly two lines", "2.6.0.0", ""},
        {"2.6.0.0", "2.6.0.0", ""},
        {"2.6.0.0\r\n\r\n\r\nchange after an empty line", "2.6.0.0", ""},
        // Nothing of the reply may drive a terminal.
        {"2.6.0.0\x1b]0;x\x07\r\nignored\r\nA\x1b[2J\tB\xc2\x9b"
         "C\r\n",
         "2.6.0.0\xef\xbf\xbd]0;x\xef\xbf\xbd",
         "●  A\xef\xbf\xbd[2J\tB\xef\xbf\xbd"
         "C\r\n"},
    };
    for (const TCase& c : cases) {
        const TUpdateOffer offer = ParseUpdateReply(QString::fromUtf8(c.Reply));
        EXPECT_EQ(offer.VersionLine, QString::fromUtf8(c.VersionLine)) << c.Reply;
        EXPECT_EQ(offer.ChangesText, QString::fromUtf8(c.Changes)) << c.Reply;
    }
}

TEST_F(UpdaterTest, ManualCheckOffersNewerVersionAndMarksTheDay)
{
    ServeReply(KNewerReply);
    EXPECT_EQ(Check(TUpdateCheckMode::cmManual), TUpdateCheckResult::ucOffered);

    ASSERT_EQ(FDialog.Offers.size(), 1u);
    // The version text puts a fixed label before the version line.
    EXPECT_EQ(FDialog.Offers[0].VersionText, QString::fromUtf8("Версия  2.6.0.0"));
    EXPECT_EQ(FDialog.Offers[0].ChangesText, QString::fromUtf8("●  Faster start\r\n●  New skin\r\n"));
    EXPECT_EQ(FDialog.OpenedPages, std::vector<QString>{"http://web.example:8080/download/"});
    EXPECT_TRUE(FDialog.Messages.empty());
    // An answer without skip stores today's stamp.
    EXPECT_EQ(Mark(), KTodayStamp);
    // A manual check that succeeds at once makes no waits.
    EXPECT_TRUE(FWaits.empty());
}

TEST_F(UpdaterTest, OfferClosedDecidesPageAndMark)
{
    struct TCase
    {
        const char* Name;
        TOfferAnswer Answer;
        bool Skip;
        TUpdateCheckResult Result;
        bool PageOpened;
        QString Mark;
    };
    // Skipping stores the running program's version instead of the day, whatever the answer. Only
    // the download answer opens the page.
    const TCase cases[] = {
        {"Download", TOfferAnswer::oaDownload, false, TUpdateCheckResult::ucOffered, true, KTodayStamp},
        {"Close", TOfferAnswer::oaClose, false, TUpdateCheckResult::ucOffered, false, KTodayStamp},
        {"DownloadAndSkip", TOfferAnswer::oaDownload, true, TUpdateCheckResult::ucOffered, true, "2.5.3.100"},
        {"CloseAndSkip", TOfferAnswer::oaClose, true, TUpdateCheckResult::ucOffered, false, "2.5.3.100"},
        // An offer that nothing showed is not taken for seen.
        {"NotShown", TOfferAnswer::oaNotShown, false, TUpdateCheckResult::ucNotShown, false, "<none>"},
    };
    ServeReply(KNewerReply);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts without a mark, so the mark read afterwards is the one this check
        // wrote.
        TRegistry().DeleteKey(KUpdateCheckMarkKey);
        TRecordingDialog dialog;
        dialog.Answer = c.Answer;
        dialog.Skip = c.Skip;
        EXPECT_EQ(RunUpdateCheck(TUpdateCheckMode::cmManual, dialog, FOptions), c.Result);
        EXPECT_EQ(dialog.Offers.size(), 1u);
        EXPECT_TRUE(dialog.Messages.empty());
        EXPECT_EQ(dialog.OpenedPages.size(), c.PageOpened ? 1u : 0u);
        EXPECT_EQ(Mark(), c.Mark);
    }
}

// Until the program has its offer window, the automatic check offers again at every start.
TEST_F(UpdaterTest, AnAutomaticOfferThatWasNotShownStaysDue)
{
    ServeReply(KNewerReply);
    // When no offer window was shown, the check writes no mark, so the next automatic check offers
    // again.
    FDialog.Answer = TOfferAnswer::oaNotShown;
    EXPECT_EQ(Check(TUpdateCheckMode::cmAutomatic), TUpdateCheckResult::ucNotShown);
    EXPECT_EQ(Check(TUpdateCheckMode::cmAutomatic), TUpdateCheckResult::ucNotShown);
    EXPECT_EQ(FDialog.Offers.size(), 2u);
    EXPECT_EQ(Mark(), "<none>");
}

TEST_F(UpdaterTest, ManualCheckWithoutNewerVersionSaysSo)
{
    // An equal, an older and an all-zero version all count as not newer and write no mark.
    const QByteArray replies[] = {
        "2.5.3.100\r\n\r\nSame version\r\n",
        "2.5.2.999\r\n\r\nOlder\r\n",
        "0.0.0.0\r\n",
    };
    for (const QByteArray& reply : replies) {
        ServeReply(reply);
        TRecordingDialog dialog;
        EXPECT_EQ(RunUpdateCheck(TUpdateCheckMode::cmManual, dialog, FOptions),
                  TUpdateCheckResult::ucNotNewer)
            << reply.constData();
        EXPECT_TRUE(dialog.Offers.empty());
        ASSERT_EQ(dialog.Messages.size(), 1u);
        // The plain message has a single-space caption, while the failure message has an empty
        // one.
        EXPECT_EQ(dialog.Messages[0].Caption, " ");
        EXPECT_EQ(dialog.Messages[0].Text, QString::fromUtf8("Новых версий программы не обнаружено!"));
        EXPECT_EQ(dialog.Messages[0].Kind, TUpdateMessageKind::mkPlain);
    }
    EXPECT_EQ(Mark(), "<none>");
}

TEST_F(UpdaterTest, ManualCheckWithoutReplyReportsTheFailure)
{
    struct TCase
    {
        const char* Name;
        QJsonArray Rules;
        QByteArray Reply;
    };
    // Fault rules are handed to the fixture server as JSON: a path and the fault to inject on it.
    const QJsonObject status500{{"path", "/updates/59.txt"}, {"params", QJsonObject{{"status", 500}}}};
    const QJsonObject status203{{"path", "/updates/59.txt"}, {"params", QJsonObject{{"status", 203}}}};
    const QJsonObject cut{{"path", "/updates/59.txt"}, {"params", QJsonObject{{"cut", 4}}}};
    // A missing file, a non-200 status, a cut or empty body and a body over 64 KiB all count as no
    // reply.
    const TCase cases[] = {
        {"missing reply (404)", {}, {}},
        {"server error", {status500}, KNewerReply},
        {"status other than 200", {status203}, KNewerReply},
        {"reply cut short", {cut}, KNewerReply},
        {"empty reply", {}, QByteArray("")},
        {"reply larger than 64 KiB", {}, KNewerReply + QByteArray(70 * 1024, 'x')},
    };
    for (const TCase& c : cases) {
        // An empty rule list clears the faults of the previous case.
        ASSERT_TRUE(FServer.SetFaultRules(c.Rules));
        // The file is removed each time, so the missing-reply case really finds none.
        QFile::remove(FServer.Root() + "/updates/59.txt");
        // A default-constructed QByteArray is null and serves nothing. QByteArray("") is empty but
        // not null, and serves an empty file.
        if (!c.Reply.isNull())
            ServeReply(c.Reply);
        TRecordingDialog dialog;
        EXPECT_EQ(RunUpdateCheck(TUpdateCheckMode::cmManual, dialog, FOptions), TUpdateCheckResult::ucNoReply)
            << c.Name;
        EXPECT_TRUE(dialog.Offers.empty()) << c.Name;
        ASSERT_EQ(dialog.Messages.size(), 1u) << c.Name;
        EXPECT_EQ(dialog.Messages[0].Caption, "");
        EXPECT_EQ(
            dialog.Messages[0].Text,
            QString::fromUtf8("Не удалось проверить обновление программы\r\nПроверьте подключение к сети"));
        EXPECT_EQ(dialog.Messages[0].Kind, TUpdateMessageKind::mkError);
    }
    EXPECT_EQ(Mark(), "<none>");
}

// A reply that is not an update text is a failed check, never "no new version", and never an offer.
TEST_F(UpdaterTest, ManualCheckOfAReplyThatIsNotAVersionReportsTheFailure)
{
    // Pseudo-random bytes from a fixed seed, so each run sends the same 512 bytes; each byte is
    // the top 8 bits of the state.
    QByteArray randomBytes(512, '\0');
    std::uint32_t seed = 12345;
    for (char& byte : randomBytes) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<char>(seed >> 24);
    }
    // A version that cannot be read makes a bad reply rather than wrapping. A valid version
    // followed by random bytes is refused too.
    const std::pair<const char*, QByteArray> cases[] = {
        {"RandomBytes", randomBytes},
        {"RandomBytesAfterAVersion", "9.0.0.0\r\n\r\n" + randomBytes},
        {"NotAVersion", "not a version\r\n"},
        {"HtmlPage", "<html><body>Moved</body></html>\r\n"},
        {"BehindAByteOrderMark", "\xEF\xBB\xBF"
                                 "9.0.0.0\r\n\r\nBehind a byte-order mark\r\n"},
        {"PartBeyond16Bits", "65536.0.0.0\r\n\r\nWould read as 0.0.0.0\r\n"},
        {"NegativeParts", "-1.-1.-1.-1\r\n\r\nWould read as 65535.65535.65535.65535\r\n"},
    };
    for (const auto& [name, reply] : cases) {
        SCOPED_TRACE(name);
        ServeReply(reply);
        TRecordingDialog dialog;
        EXPECT_EQ(RunUpdateCheck(TUpdateCheckMode::cmManual, dialog, FOptions),
                  TUpdateCheckResult::ucBadReply);
        EXPECT_TRUE(dialog.Offers.empty());
        ASSERT_EQ(dialog.Messages.size(), 1u);
        EXPECT_EQ(dialog.Messages[0].Kind, TUpdateMessageKind::mkError);
        // Reuses the same dialog: the automatic run must leave the message count at one.
        EXPECT_EQ(RunUpdateCheck(TUpdateCheckMode::cmAutomatic, dialog, FOptions),
                  TUpdateCheckResult::ucBadReply);
        EXPECT_EQ(dialog.Messages.size(), 1u) << "the automatic check stays silent";
    }
    EXPECT_EQ(Mark(), "<none>");
}

TEST_F(UpdaterTest, ManualCheckWithoutServer)
{
    // With the server stopped, the request cannot connect, and the manual check reports no reply
    // as an error.
    FServer.Stop();
    EXPECT_EQ(Check(TUpdateCheckMode::cmManual), TUpdateCheckResult::ucNoReply);
    ASSERT_EQ(FDialog.Messages.size(), 1u);
    EXPECT_EQ(FDialog.Messages[0].Kind, TUpdateMessageKind::mkError);
}

TEST_F(UpdaterTest, RequestGoesDirectlyWithItsAgentAndNoCache)
{
    // Writes a user proxy that cannot be reached, so the check succeeds only if it goes around it.
    ASSERT_TRUE(TUserProxySettings::Write({"127.0.0.1", 1, true})); // a proxy that cannot be reached
    ServeReply(KNewerReply);
    EXPECT_EQ(Check(TUpdateCheckMode::cmManual), TUpdateCheckResult::ucOffered);

    const QList<QJsonObject> requests = FServer.Requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0]["target"].toString(), "/updates/59.txt");
    // The server records whether the request came through a proxy, along with its target and
    // headers.
    EXPECT_FALSE(requests[0]["proxied"].toBool());
    const QJsonObject headers = requests[0]["headers"].toObject();
    EXPECT_EQ(headers["user-agent"].toString(), "open support");
    // Either header may carry no-cache.
    EXPECT_TRUE(headers["pragma"].toString().contains("no-cache") ||
                headers["cache-control"].toString().contains("no-cache"));
}

TEST_F(UpdaterTest, AutomaticCheckRunsOnlyWhenDue)
{
    struct TCase
    {
        const char* Name;
        std::function<void()> SetMark;
        bool Due;
    };
    const TCase cases[] = {
        {"never checked", [] {}, true},
        {"offered today", [] { WriteMark(KTodayStamp); }, false},
        {"offered on another day", [] { WriteMark(QString::number(12 * 4096 + 11)); }, true},
        {"a text containing today's stamp", [] { WriteMark("1" + KTodayStamp + "9"); }, false},
        {"this version skipped", [] { WriteMark("2.5.3.100"); }, false},
        {"a text containing this version", [] { WriteMark("12.5.3.1000"); }, false},
        {"an older version skipped", [] { WriteMark("2.5.3.99"); }, true},
        {"a mark longer than 32 bytes", [] { WriteMark(KTodayStamp + QString(30, 'x')); }, true},
        {"a mark of another type",
         [] {
             TRegistry registry;
             registry.OpenKey(KUpdateCheckMarkKey, true);
             registry.WriteInteger(KUpdateCheckMarkValue, 49164);
         },
         true},
    };
    ServeReply("2.5.3.100\r\n\r\n"); // not newer: the mark stays as the case set it
    for (const TCase& c : cases) {
        TRegistry().DeleteKey(KUpdateCheckMarkKey);
        c.SetMark();
        // The server's log covers the whole test, so requests are counted before and after each
        // check.
        const int requestsBefore = UpdateRequests();
        const TUpdateCheckResult result = Check(TUpdateCheckMode::cmAutomatic);
        // A due check finds the same version and returns not newer; a check that is not due
        // returns without a request.
        EXPECT_EQ(result, c.Due ? TUpdateCheckResult::ucNotNewer : TUpdateCheckResult::ucNotDue) << c.Name;
        EXPECT_EQ(UpdateRequests() - requestsBefore, c.Due ? 1 : 0) << c.Name;
    }
    EXPECT_TRUE(FDialog.Offers.empty());
    EXPECT_TRUE(FDialog.Messages.empty());
}

TEST_F(UpdaterTest, AutomaticOfferIsNotRepeatedTheSameDayNorForASkippedVersion)
{
    ServeReply(KNewerReply);
    // Day 0 is offered and marked, a second check that day is not due, and the next day offers
    // again.
    EXPECT_EQ(Check(TUpdateCheckMode::cmAutomatic), TUpdateCheckResult::ucOffered);
    EXPECT_EQ(Check(TUpdateCheckMode::cmAutomatic), TUpdateCheckResult::ucNotDue);
    FOptions.UtcToday = [] { return KToday.addDays(1); };
    EXPECT_EQ(Check(TUpdateCheckMode::cmAutomatic), TUpdateCheckResult::ucOffered);

    FDialog.Skip = true;
    EXPECT_EQ(Check(TUpdateCheckMode::cmAutomatic), TUpdateCheckResult::ucNotDue); // already offered that day
    FOptions.UtcToday = [] { return KToday.addDays(2); };
    EXPECT_EQ(Check(TUpdateCheckMode::cmAutomatic), TUpdateCheckResult::ucOffered);
    EXPECT_EQ(Mark(), "2.5.3.100");
    FOptions.UtcToday = [] { return KToday.addDays(30); };
    EXPECT_EQ(Check(TUpdateCheckMode::cmAutomatic), TUpdateCheckResult::ucNotDue);
    EXPECT_EQ(Check(TUpdateCheckMode::cmManual), TUpdateCheckResult::ucOffered); // manual still offers
    // A different installed version no longer matches the mark, so the automatic check offers
    // again; that makes five offers in all.
    FOptions.ProgramVersion = {2, 5, 4, 0};
    EXPECT_EQ(Check(TUpdateCheckMode::cmAutomatic),
              TUpdateCheckResult::ucOffered); // another version installed
    EXPECT_EQ(FDialog.Offers.size(), 5u);
    EXPECT_TRUE(FDialog.Messages.empty());
}

TEST_F(UpdaterTest, AutomaticCheckTriesFiveTimesWithGrowingWaits)
{
    // A wait comes before each attempt: 333 ms times the attempt number, so 1665 ms before the
    // fifth.
    const std::vector<std::chrono::milliseconds> allWaits{333ms, 666ms, 999ms, 1332ms, 1665ms};

    ServeReply(KNewerReply);
    // Four 503 replies, then the real one: the fifth attempt succeeds after all five waits.
    ASSERT_TRUE(FServer.SetFaultRules(
        {QJsonObject{{"path", "/updates/59.txt"}, {"params", QJsonObject{{"status", 503}}}, {"times", 4}}}));
    EXPECT_EQ(Check(TUpdateCheckMode::cmAutomatic), TUpdateCheckResult::ucOffered);
    EXPECT_EQ(FWaits, allWaits);
    EXPECT_EQ(UpdateRequests(), 5);

    TRegistry().DeleteKey(KUpdateCheckMarkKey);
    FWaits.clear();
    ASSERT_TRUE(FServer.SetFaultRules(
        {QJsonObject{{"path", "/updates/59.txt"}, {"params", QJsonObject{{"status", 503}}}}}));
    EXPECT_EQ(Check(TUpdateCheckMode::cmAutomatic), TUpdateCheckResult::ucNoReply);
    EXPECT_EQ(FWaits, allWaits);
    EXPECT_EQ(UpdateRequests(), 10);
    EXPECT_EQ(Mark(), "<none>");
    EXPECT_EQ(FDialog.Offers.size(), 1u);
    EXPECT_TRUE(FDialog.Messages.empty()); // silent
}

TEST_F(UpdaterTest, AutomaticCheckStopsAtFirstReply)
{
    ServeReply(KNewerReply);
    ASSERT_TRUE(FServer.SetFaultRules(
        {QJsonObject{{"path", "/updates/59.txt"}, {"params", QJsonObject{{"status", 503}}}, {"times", 1}}}));
    EXPECT_EQ(Check(TUpdateCheckMode::cmAutomatic), TUpdateCheckResult::ucOffered);
    // One failure, then success: two attempts, two waits.
    EXPECT_EQ(FWaits, (std::vector<std::chrono::milliseconds>{333ms, 666ms}));
}

TEST_F(UpdaterTest, InstallerStartMakesNoCheck)
{
    ServeReply(KNewerReply);
    // "-install", or "-reboot" with "/x/REINSTALL", makes no request and no wait; "-reboot" alone
    // checks as usual.
    for (const QStringList& arguments : {QStringList{"-install"}, QStringList{"-reboot", "/x/REINSTALL"}}) {
        FOptions.Arguments = arguments;
        EXPECT_EQ(Check(TUpdateCheckMode::cmAutomatic), TUpdateCheckResult::ucInstallerStart);
    }
    EXPECT_EQ(UpdateRequests(), 0);
    EXPECT_TRUE(FWaits.empty());
    FOptions.Arguments = {"-reboot"};
    EXPECT_EQ(Check(TUpdateCheckMode::cmAutomatic), TUpdateCheckResult::ucOffered);
}

TEST_F(UpdaterTest, CheckRunsOnItsOwnThread)
{
    ServeReply(KNewerReply);
    // StartUpdateCheck takes shared ownership of the dialog it calls from its own thread.
    auto dialog = std::make_shared<TRecordingDialog>();
    std::future<TUpdateCheckResult> result = StartUpdateCheck(TUpdateCheckMode::cmManual, dialog, FOptions);
    // Waits at most 20 seconds, so a hung check fails the test instead of blocking it.
    ASSERT_EQ(result.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(result.get(), TUpdateCheckResult::ucOffered);
    ASSERT_EQ(dialog->Threads.size(), 1u);
    // The offer was shown from a thread other than the test's.
    EXPECT_NE(dialog->Threads[0], std::this_thread::get_id());
}
