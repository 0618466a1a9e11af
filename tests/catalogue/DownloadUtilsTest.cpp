/*
 * Tests the download helpers against a local fixture server inside a scoped user environment.
 * Downloads run on a worker thread through RunOnWorker while the main thread pumps events. The
 * fixture records each progress and start handler call, whether every call ran on the main thread,
 * and what the shared callback slot holds afterwards. TargetContent reads the downloaded file
 * back, so a test can tell an unchanged, absent or complete file apart.
 */
#include "catalogue/DownloadUtils.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include "TFixtureServer.h"
#include "support/TScopedUserEnvironment.h"

namespace {

// Runs work on another thread while this (the main) thread runs its event loop, as the handlers of a
// download need.
HRESULT RunOnWorker(const std::function<HRESULT()>& work)
{
    // The worker sets done after writing result, and the join below makes result visible to this
    // thread.
    std::atomic<bool> done{false};
    HRESULT result = E_UNEXPECTED;
    std::thread worker([&] {
        result = work();
        done = true;
    });
    const QDeadlineTimer deadline(30000);
    // Events are pumped in slices of at most 20 ms so handlers queued to the main thread can run;
    // after 30 s the loop stops, but join still waits for the worker.
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    worker.join();
    return result;
}

class DownloadUtilsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FServer.Start()) << FServer.ErrorText().toStdString();
        FTarget = QDir(FEnvironment.TempDir()).filePath("download");
    }

    // Downloads pathAndQuery with a callback, recording its handlers' calls.
    HRESULT DownloadWithCallback(const QString& pathAndQuery,
                                 const std::function<void(std::uint8_t)>& onPercent = {})
    {
        return RunOnWorker([&] {
            // The size limit is 1 MiB. FSlot is where the tests reach the running callback, and it
            // is expected to be empty again once the call returns.
            return DownloadFileWithCallback(
                FServer.URL(pathAndQuery), FTarget, 1024 * 1024, FSlot,
                [&](TDownloadCallBack&, std::uint8_t percent) {
                    // The flag is combined with &&, so one call off the main thread leaves it
                    // false for the rest of the test.
                    FOnMainThread = FOnMainThread && QThread::currentThread() == qApp->thread();
                    FPercents.push_back(percent);
                    if (onPercent)
                        onPercent(percent);
                },
                [&] {
                    FOnMainThread = FOnMainThread && QThread::currentThread() == qApp->thread();
                    ++FStarts;
                })
                .Code;
        });
    }

    QByteArray TargetContent() const
    {
        QFile file(FTarget);
        // A file that cannot be opened reads as "<missing>", which differs from an empty download.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    TScopedUserEnvironment FEnvironment;
    TFixtureServer FServer;
    QString FTarget;
    TDownloadCallBackSlot FSlot;
    std::vector<int> FPercents;
    int FStarts = 0;
    bool FOnMainThread = true;
};

} // namespace

TEST(AddRandomQueryParam, AppendsAFreshRandomPair)
{
    struct TCase
    {
        const char* URL;
        const char* Expected; // the URL before the eight digits
    };
    const TCase cases[] = {
        {"/country/", "/country/?rnd="},
        {"/convert/?format=json", "/convert/?format=json&rnd="},
        {"http://127.0.0.1:8080/convert/?format=json", "http://127.0.0.1:8080/convert/?format=json&rnd="},
        {"http://host/genre/", "http://host/genre/?rnd="},
        {"http://host/a?x=1&y=%20z", "http://host/a?x=1&y=%20z&rnd="},
    };
    const QRegularExpression digits("^[0-9A-F]{8}$");
    for (const TCase& c : cases) {
        const QString url = AddRandomQueryParam(c.URL);
        // The pair is joined with '?' when the URL has no query and with '&' when it has one, and
        // the existing query is kept as it was, escapes included.
        ASSERT_TRUE(url.startsWith(c.Expected)) << url.toStdString();
        const QString random = url.mid(static_cast<qsizetype>(strlen(c.Expected)));
        EXPECT_TRUE(digits.match(random).hasMatch()) << url.toStdString();
        // The value is eight upper-case hex digits and below 2147483647, so it fits in a positive
        // 32-bit int.
        EXPECT_LT(random.toLongLong(nullptr, 16), 2147483647);
    }
    EXPECT_NE(AddRandomQueryParam("/country/"), AddRandomQueryParam("/country/"));
}

TEST_F(DownloadUtilsTest, DownloadFileFetchesWithinItsLimit)
{
    // The server puts its own base URL in place of {base}, as the expected content below shows.
    ASSERT_TRUE(FServer.WriteFile("pls/42", "[playlist]\nFile1={base}/stream/a.mp3\n"));
    EXPECT_EQ(DownloadFile(FServer.URL("/pls/42"), FTarget, KPlaylistMaxBytes), S_OK);
    EXPECT_EQ(TargetContent(),
              QString("[playlist]\nFile1=%1/stream/a.mp3\n").arg(FServer.BaseURL()).toUtf8());

    struct TCase
    {
        const char* Name;
        const char* PathAndQuery;
    };
    const TCase failures[] = {
        {"missing", "/pls/43"},
        {"error status", "/pls/42?status=503"},
        {"larger than a playlist may be", "/blob/65537"},
        {"endless", "/blob/endless"},
    };
    // Each failure returns INET_E_DOWNLOAD_FAILURE and leaves the earlier download in place. This
    // includes a body over KPlaylistMaxBytes and one that never ends.
    for (const TCase& c : failures) {
        EXPECT_EQ(DownloadFile(FServer.URL(c.PathAndQuery), FTarget, KPlaylistMaxBytes),
                  INET_E_DOWNLOAD_FAILURE)
            << c.Name;
        EXPECT_EQ(TargetContent(),
                  QString("[playlist]\nFile1=%1/stream/a.mp3\n").arg(FServer.BaseURL()).toUtf8())
            << c.Name << ": the previous file stays";
    }
}

TEST_F(DownloadUtilsTest, HandlersRunOnTheMainThreadAndEndAtOneHundred)
{
    EXPECT_EQ(DownloadWithCallback("/blob/40K?rate=16384"), S_OK);
    EXPECT_EQ(TargetContent().size(), 40 * 1024);
    EXPECT_EQ(FStarts, 1);
    EXPECT_TRUE(FOnMainThread);
    ASSERT_GE(FPercents.size(), 2u);
    EXPECT_TRUE(std::is_sorted(FPercents.begin(), FPercents.end()));
    EXPECT_GT(FPercents.front(), 0);
    EXPECT_EQ(std::adjacent_find(FPercents.begin(), FPercents.end()), FPercents.end())
        << "no repeated percent";
    EXPECT_EQ(FPercents.back(), 100);
    EXPECT_EQ(FSlot.load(), nullptr);
}

TEST_F(DownloadUtilsTest, ReplyWithoutLengthReportsOnlyTheEnd)
{
    // Without a length no percentage can be computed before the end, so the only report is the
    // final 100.
    EXPECT_EQ(DownloadWithCallback("/blob/40K?nolength=1&rate=16384"), S_OK);
    EXPECT_EQ(FPercents, std::vector<int>{100});
}

TEST_F(DownloadUtilsTest, FailedDownloadReportsNoEnd)
{
    // The cut reply makes the download fail. No report reaches 100, and no target file is left.
    EXPECT_EQ(DownloadWithCallback("/blob/40K?cut=5000"), INET_E_DOWNLOAD_FAILURE);
    EXPECT_TRUE(std::find(FPercents.begin(), FPercents.end(), 100) == FPercents.end());
    EXPECT_EQ(TargetContent(), "<missing>");
}

TEST_F(DownloadUtilsTest, AbortThroughThePublishedCallback)
{
    QDeadlineTimer slow(20000);
    // At the first report the handler aborts through the callback it finds in FSlot, so the
    // download ends with E_ABORT after that single report.
    const HRESULT result = DownloadWithCallback("/blob/100K?rate=8192", [this](std::uint8_t) {
        const std::shared_ptr<TDownloadCallBack> callback = FSlot.load();
        ASSERT_NE(callback, nullptr);
        callback->Abort();
    });
    EXPECT_EQ(result, E_ABORT);
    EXPECT_EQ(FPercents.size(), 1u);
    // At least 15 of the 20 seconds must remain, so the abort took effect long before the slowed
    // body could finish.
    EXPECT_GT(slow.remainingTime(), 15000) << "the abort came at once, not at the end of the body";
    EXPECT_EQ(FSlot.load(), nullptr);
    EXPECT_EQ(TargetContent(), "<missing>");
}

TEST_F(DownloadUtilsTest, AbortWithoutRunningDownloadDoesNotReachTheNextOne)
{
    EXPECT_EQ(FSlot.load(), nullptr);
    // A callback that belongs to no download is stored, aborted and cleared. The next download
    // must still succeed, which shows an abort stays with its own callback object and does not
    // carry over through the slot.
    auto finished = std::make_shared<TDownloadCallBack>(TNotifyEvent(), TOnDownloadProgress());
    FSlot.store(finished);
    FSlot.load()->Abort();
    FSlot.store(nullptr);
    EXPECT_EQ(DownloadWithCallback("/blob/10K"), S_OK);
    EXPECT_EQ(TargetContent().size(), 10 * 1024);
}
