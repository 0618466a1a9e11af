/*
 * Exercises HttpDownloadToFile and HttpGet against a local fixture server. The path and query of
 * each request choose what the server sends back: a blob of a given size, a body without a length,
 * redirects, a rate limit, stalls, a cut connection or garbage. Each test builds its request
 * through Request with short connect, stall and total timeouts, then downloads into a file named
 * "download" in a per-test temp directory. It checks the THttpResult code and failure kind, the
 * written bytes, which files are left in that directory, and the event order a recording callback
 * saw. Failure cases also check that a file already at the target survives untouched.
 */
#include "platform/http/THttpDownload.h"

#include <chrono>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include "TFixtureServer.h"
#include "support/TCaseName.h"
#include "support/TScopedUserEnvironment.h"

using namespace std::chrono_literals;

namespace {

// Default size limit for Download, 1048576 bytes; the exact 1 MiB blob test raises it to 2 MiB so
// the body does not sit on the limit.
constexpr std::int64_t OneMiB = 1024 * 1024;

// Records the callback's events as "start", "progress N" (or "progress ?") and "stop <code>".
class TRecordingCallback : public THttpDownloadCallback
{
public:
    void OnDownloadStart() override { Events.push_back("start"); }
    // Returns false, which asks for an abort, only when AbortOnData is set and a positive percent
    // arrives, so the first 0 report and unknown-length reports still continue; the event is
    // recorded before any throw so the test can still see the report that failed.
    bool OnDownloadProgress(std::optional<int> percent) override
    {
        Events.push_back(percent ? "progress " + std::to_string(*percent) : "progress ?");
        if (ThrowOnProgress)
            throw std::runtime_error("callback failed");
        return !(AbortOnData && percent && *percent > 0);
    }
    void OnDownloadStop(HRESULT result) override { Events.push_back("stop " + std::to_string(result)); }

    // Keeps only numeric reports, parsing what follows the 9-character "progress " prefix, so
    // "progress 42" gives 42 and "progress ?" is skipped.
    std::vector<int> Percents() const
    {
        std::vector<int> percents;
        for (const std::string& event : Events)
            if (event.starts_with("progress ") && event != "progress ?")
                percents.push_back(std::stoi(event.substr(9)));
        return percents;
    }

    std::vector<std::string> Events;
    bool AbortOnData = false;
    bool ThrowOnProgress = false;
};

// Fields are built in declared order and destroyed in reverse, so each test gets a fresh scoped
// environment, server, target path and callback, and the server goes before the environment does.
class THttpDownloadTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp ends the test before any request is made when the server cannot
        // start, printing the server's error text.
        ASSERT_TRUE(FServer.Start()) << FServer.ErrorText().toStdString();
        FTarget = QDir(FEnvironment.TempDir()).filePath("download");
    }

    THttpRequest Request(const QString& pathAndQuery) const
    {
        THttpRequest request;
        request.URL = FServer.URL(pathAndQuery);
        // The stall and total limits are far below the thirty-second waits of the stalling server
        // replies, so timeout cases end within the bound the failure test checks.
        request.ConnectTimeout = 3s;
        request.StallTimeout = 2s;
        request.TotalTimeout = 8s;
        return request;
    }

    THttpResult Download(const THttpRequest& request, std::int64_t maxBytes = OneMiB)
    {
        return HttpDownloadToFile(request, FTarget, maxBytes, &FCallback);
    }

    QByteArray TargetContent() const
    {
        QFile file(FTarget);
        // A missing file reads as an empty array, so tests that expect no download can compare
        // against an empty QByteArray.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Lists only plain files, so a leftover temporary file next to the target would show up here.
    QStringList TempFiles() const { return QDir(FEnvironment.TempDir()).entryList(QDir::Files); }

    TScopedUserEnvironment FEnvironment;
    TFixtureServer FServer;
    QString FTarget;
    TRecordingCallback FCallback;
};

TEST_F(THttpDownloadTest, ReportsStartRisingProgressAndStopInOrder)
{
    const THttpResult result = Download(Request("/blob/1M"), 2 * OneMiB);

    ASSERT_EQ(result.Code, S_OK) << result.ErrorText.toStdString();
    EXPECT_EQ(result.Status, 200);
    EXPECT_EQ(TargetContent().size(), OneMiB);
    // At least three events are needed: start, one progress report and stop.
    ASSERT_GE(FCallback.Events.size(), 3u);
    EXPECT_EQ(FCallback.Events.front(), "start");
    // S_OK is 0, so a successful run ends with "stop 0".
    EXPECT_EQ(FCallback.Events.back(), "stop 0");
    const std::vector<int> percents = FCallback.Percents();
    ASSERT_FALSE(percents.empty());
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(percents.back(), 100);
    // Only the target remains, so no temporary file was left beside it.
    EXPECT_EQ(TempFiles(), QStringList{"download"});
}

TEST_F(THttpDownloadTest, FollowsRedirects)
{
    FServer.WriteFile("updates/59.txt", "1.2.3.4\r\n");

    // Three redirects plus the final reply make the four requests the server records below.
    const THttpResult result = Download(Request("/updates/59.txt?redirect=3"));

    ASSERT_EQ(result.Code, S_OK) << result.ErrorText.toStdString();
    EXPECT_EQ(TargetContent(), "1.2.3.4\r\n");
    EXPECT_EQ(FServer.Requests().size(), 4);
}

TEST_F(THttpDownloadTest, BodyWithoutLengthReportsNoPercentButSucceeds)
{
    // Without a length no percent can be worked out, so every progress report is "progress ?" and
    // Percents comes back empty.
    const THttpResult result = Download(Request("/blob/200K?nolength=1"));

    ASSERT_EQ(result.Code, S_OK) << result.ErrorText.toStdString();
    EXPECT_EQ(TargetContent().size(), 200 * 1024);
    EXPECT_TRUE(FCallback.Percents().empty());
    EXPECT_EQ(FCallback.Events.back(), "stop 0");
}

TEST_F(THttpDownloadTest, AcceptsIcyStatusLine)
{
    FServer.WriteFile("pls/7", "[playlist]\r\n");

    // The server answers with an ICY status line instead of an HTTP one, and the body is still
    // written.
    const THttpResult result = Download(Request("/pls/7?icy=1"));

    ASSERT_EQ(result.Code, S_OK) << result.ErrorText.toStdString();
    EXPECT_EQ(TargetContent(), "[playlist]\r\n");
}

TEST_F(THttpDownloadTest, AbortIsSeenAtTheNextProgressReport)
{
    // Aborts at the first positive percent, so only part of the body has arrived.
    FCallback.AbortOnData = true;
    QElapsedTimer timer;
    timer.start();

    // The whole body would take twenty seconds.
    const THttpResult result = Download(Request("/blob/1M?rate=50000"));

    EXPECT_EQ(result.Code, E_ABORT);
    // The total limit of eight seconds would also end this request, but as hfTimeout, so this
    // check shows the callback's abort is what stopped it.
    EXPECT_EQ(result.Failure, THttpFailure::hfAborted);
    EXPECT_LT(timer.elapsed(), 15000);
    EXPECT_EQ(FCallback.Events.back(), "stop " + std::to_string(E_ABORT));
    // No file was there before, so an abort leaves neither a target nor a temporary file.
    EXPECT_TRUE(TempFiles().isEmpty());
}

TEST_F(THttpDownloadTest, ExceptionInCallbackIsUnexpected)
{
    FCallback.ThrowOnProgress = true;

    const THttpResult result = Download(Request("/blob/100K"));

    // The exception thrown by the callback does not escape the call; it comes back as
    // E_UNEXPECTED, and any partial file is removed.
    EXPECT_EQ(result.Code, E_UNEXPECTED);
    EXPECT_TRUE(TempFiles().isEmpty());
}

TEST_F(THttpDownloadTest, UnwritableTargetFails)
{
    // The "missing" directory is never created, so the target cannot be opened and the run fails
    // with hfFile.
    FTarget = QDir(FEnvironment.TempDir()).filePath("missing/download");

    const THttpResult result = Download(Request("/blob/1K"));

    EXPECT_EQ(result.Code, INET_E_DOWNLOAD_FAILURE);
    EXPECT_EQ(result.Failure, THttpFailure::hfFile);
    EXPECT_EQ(FCallback.Events.back(), "stop " + std::to_string(INET_E_DOWNLOAD_FAILURE));
}

// One failing reply: the request path or full URL, and the failure kind it must produce.
struct TFailureCase
{
    const char* Name;
    const char* PathAndQuery;
    THttpFailure Failure;
};

// GoogleTest calls this to print a parameter in failure messages, so the request path is shown
// instead of raw bytes.
void PrintTo(const TFailureCase& failureCase, std::ostream* stream)
{
    *stream << failureCase.PathAndQuery;
}

class THttpDownloadFailureTest : public THttpDownloadTest, public testing::WithParamInterface<TFailureCase>
{
};

// Every failure leaves no partial data and keeps a file that was already at the target.
TEST_P(THttpDownloadFailureTest, FailsCleanlyAndKeepsThePreviousFile)
{
    {
        // The block closes the file, so "previous" is on disk before the download starts.
        QFile old(FTarget);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("previous");
    }
    QString pathAndQuery = QString::fromUtf8(GetParam().PathAndQuery);
    THttpRequest request = Request(pathAndQuery);
    // A full URL, as in the refused-connection case, replaces the fixture server's address built
    // by Request.
    if (pathAndQuery.startsWith("http"))
        request.URL = pathAndQuery;
    QElapsedTimer timer;
    timer.start();

    const THttpResult result = Download(request);

    EXPECT_EQ(result.Code, INET_E_DOWNLOAD_FAILURE);
    EXPECT_EQ(result.Failure, GetParam().Failure) << result.ErrorText.toStdString();
    EXPECT_LT(timer.elapsed(), 20000); // the stalling servers wait thirty seconds
    EXPECT_EQ(TargetContent(), "previous");
    // The old file is kept in place and no temporary file is left next to it.
    EXPECT_EQ(TempFiles(), QStringList{"download"});
    EXPECT_EQ(FCallback.Events.front(), "start");
    EXPECT_EQ(FCallback.Events.back(), "stop " + std::to_string(INET_E_DOWNLOAD_FAILURE));
}

// A 1G blob announces its size and is refused before the body arrives, while 2M without a length
// and the endless body go over the 1 MiB limit while being read. The stall cases are ended by the
// stall or total timeout long before the server's thirty seconds are up. Port 1 on the loopback
// address refuses the connection.
INSTANTIATE_TEST_SUITE_P(
    Replies, THttpDownloadFailureTest,
    testing::Values(
        TFailureCase{"ErrorStatus", "/country/?status=503", THttpFailure::hfStatus},
        TFailureCase{"NotFound", "/pls/404", THttpFailure::hfStatus},
        TFailureCase{"ConnectionCut", "/blob/100K?cut=5000", THttpFailure::hfTransfer},
        TFailureCase{"GarbageReply", "/country/?garbage=300", THttpFailure::hfTransfer},
        TFailureCase{"RedirectLoop", "/country/?redirect=50", THttpFailure::hfTransfer},
        TFailureCase{"RedirectToFile", "/country/?location=file:///etc/passwd", THttpFailure::hfTransfer},
        TFailureCase{"AnnouncedGigabyte", "/blob/1G", THttpFailure::hfTooLarge},
        TFailureCase{"OverSizeWithoutLength", "/blob/2M?nolength=1", THttpFailure::hfTooLarge},
        TFailureCase{"EndlessBody", "/blob/endless", THttpFailure::hfTooLarge},
        TFailureCase{"StallInBody", "/blob/100K?stall_at=1000&stall=30", THttpFailure::hfTimeout},
        TFailureCase{"StallBeforeReply", "/country/?delay=30", THttpFailure::hfTimeout},
        TFailureCase{"RefusedConnection", "http://127.0.0.1:1/country/", THttpFailure::hfConnect}),
    TCaseName());

TEST_F(THttpDownloadTest, TotalTimeLimitEndsASlowButSteadyBody)
{
    // 1 MiB at 100000 bytes per second takes about ten seconds, while the steady flow keeps the
    // two-second stall limit from firing, so only the one-second total limit can end it.
    THttpRequest request = Request("/blob/1M?rate=100000");
    request.TotalTimeout = 1s;

    const THttpResult result = Download(request);

    EXPECT_EQ(result.Failure, THttpFailure::hfTimeout);
    // No file is left at the target, which reads back as an empty array.
    EXPECT_EQ(TargetContent(), QByteArray());
}

// A server that never answers or trickles holds a request only until its owner asks it to stop.
TEST_F(THttpDownloadTest, IsAbortedEndsAWaitingOrTricklingRequest)
{
    // One reply is delayed for thirty seconds and the other sends 100 bytes at one byte per
    // second; neither ends on its own within the request's limits.
    for (const char* path : {"/country/?delay=30", "/blob/100?rate=1"}) {
        SCOPED_TRACE(path);
        THttpRequest request = Request(path);
        int asked = 0;
        // `asked` is declared inside the loop, so in each round IsAborted returns false three
        // times and true from the fourth call on.
        request.IsAborted = [&asked] { return ++asked > 3; };

        const THttpResult result = Download(request);

        EXPECT_EQ(result.Code, E_ABORT);
        EXPECT_EQ(result.Failure, THttpFailure::hfAborted);
        EXPECT_FALSE(QFile::exists(FTarget));
    }
}

// HttpGet reads at most 4096 bytes into memory instead of a file.
TEST_F(THttpDownloadTest, GetReadsIntoMemoryWithTheRequestsAgentAndCacheHeaders)
{
    FServer.WriteFile("updates/59.txt", "1.0.0.1\r\n\r\nnew\r\n");
    THttpRequest request = Request("/updates/59.txt");
    request.Agent = "open support";
    request.BypassCaches = true;
    QByteArray body;

    const THttpResult result = HttpGet(request, 4096, body);

    ASSERT_EQ(result.Code, S_OK) << result.ErrorText.toStdString();
    EXPECT_EQ(body, "1.0.0.1\r\n\r\nnew\r\n");
    // The server records header names in lower case; value(0) is the first request it saw.
    const QJsonObject headers = FServer.Requests().value(0).value("headers").toObject();
    EXPECT_EQ(headers.value("user-agent").toString(), "open support");
    // BypassCaches sends a "Cache-Control: no-cache" header.
    EXPECT_EQ(headers.value("cache-control").toString(), "no-cache");
}

TEST_F(THttpDownloadTest, GetOfAnOverSizeReplyLeavesTheBodyEmpty)
{
    QByteArray body;

    const THttpResult result = HttpGet(Request("/blob/endless"), 64 * 1024, body);

    EXPECT_EQ(result.Failure, THttpFailure::hfTooLarge);
    // A reply that goes over the 64 KiB limit leaves the body empty, not holding the bytes read so
    // far.
    EXPECT_TRUE(body.isEmpty());
}

} // namespace
