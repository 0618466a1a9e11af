#include <csignal>

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QThread>

#include "TAudioTestFixture.h"
#include "catalogue/TLumetraDBValueConverterUnit.h"
#include "support/TCaseName.h"
#include "support/TOutputLines.h"

// kolvena-cli playing from servers that misbehave. For every case the program must end, or go on
// playing, with the events the case names; stay within the memory and disk bounds below; reconnect at
// most once per countdown; never crash; and stop within a few seconds of Ctrl-C.
//
// Memory: what a server can make the program hold is bounded by the network buffer (five seconds of the
// stream, at most 1 MiB), the metadata texts waiting for the decoder (about 257 of at most 4080 bytes),
// 256 header lines (libcurl refuses a header line over 100 KiB) and a 64 KiB playlist; the program itself
// stays near 25 MB resident. The child's peak resident size must stay under KPeakResidentLimit.
// Disk: the recording buffer holds what the decoder took at the pace of playback (it never runs ahead of
// the network buffer), so a few seconds of any case stay under KDiskLimit whatever the server sends.
//
// The cases run with the connection bound and the reconnection countdown shortened through the
// program's test variables (KOLVENA_TEST_CONNECT_LIMIT_MS, KOLVENA_TEST_RECONNECT_STEP_MS); the Ctrl-C
// runs keep the real ones, so a stop that waited for a time-out would take five seconds or more.
namespace {

using namespace std::chrono_literals;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool KSanitized = true;
#elif defined(__has_feature)
constexpr bool KSanitized = __has_feature(address_sanitizer);
#else
constexpr bool KSanitized = false;
#endif

constexpr qint64 KPeakResidentLimit = 48 * 1024 * 1024;
constexpr qint64 KDiskLimit = 8 * 1024 * 1024;
constexpr int KConnectLimitMilliseconds = 6000;
constexpr int KReconnectStepMilliseconds = 100;
// Five steps of the countdown.
constexpr qint64 KCountdownMilliseconds = 5 * KReconnectStepMilliseconds;
// Ctrl-C is honoured within a second on a quiet machine (the figures are in the report of each run);
// the bound leaves room for a busy one and stays below every time-out a stop could wait for.
constexpr qint64 KInterruptLimitMilliseconds = 3000;
constexpr int KPlaylistId = 9;

struct THostileCase
{
    std::string Name;
    // A path with its query on the fixture server ("/stream/..."), or empty to play the catalogue station
    // whose playlist is Playlist.
    QString Path;
    QByteArray Playlist;
    // Lines that must come in this order, each given by its beginning.
    QStringList Expected;
    // The program ends by itself (exit code 1, the last expected line is its reError); otherwise it plays
    // on and is stopped with Ctrl-C after Hold.
    bool Ends = false;
    int Record = 0;
    std::chrono::milliseconds Hold = 0ms;
    // Fault rules of the server (faults.json), for the playlist that the program asks for itself.
    QByteArray Rules;
};

void PrintTo(const THostileCase& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

QByteArray PlaylistOf(int Count, const QString& Address)
{
    QByteArray text = "[playlist]\nNumberOfEntries=" + QByteArray::number(Count) + '\n';
    for (int i = 1; i <= Count; ++i)
        text += QStringLiteral("File%1=%2\nBitrate%1=128\n").arg(i).arg(Address).toUtf8();
    return text;
}

const QByteArray KGoodPlaylist = PlaylistOf(1, QStringLiteral("{base}/stream/tone.mp3"));

class THostileServerTest : public TAudioTestFixture, public ::testing::WithParamInterface<THostileCase>
{
protected:
    void SetUp() override
    {
        TAudioTestFixture::SetUp();
        ASSERT_TRUE(MakeMp3(QStringLiteral("tone.mp3"), 6));
        QByteArray noise(200000, '\0');
        for (qsizetype i = 0; i < noise.size(); ++i)
            noise[i] = static_cast<char>((i * 7919 + (i >> 7) * 104729) % 251);
        ASSERT_TRUE(FServer->WriteFile(QStringLiteral("streams/noise.bin"), noise));
        ASSERT_TRUE(FServer->WriteFile(QStringLiteral("streams/page.html"),
                                       "<!DOCTYPE html><html><body>" +
                                           QByteArray("<p>Not audio</p>\n").repeated(500) +
                                           "</body></html>\n"));
        const THostileCase& hostile = GetParam();
        if (!hostile.Playlist.isEmpty()) {
            ASSERT_TRUE(FServer->WriteFile(QStringLiteral("pls/%1").arg(KPlaylistId), hostile.Playlist));
        }
        if (!hostile.Rules.isEmpty()) {
            ASSERT_TRUE(FServer->SetFaultRules(QJsonDocument::fromJson(hostile.Rules).array()));
        }
    }

    // Starts kolvena-cli on the case; Shortened: with the test's time-outs.
    void Start(bool Shortened)
    {
        const THostileCase& hostile = GetParam();
        QStringList arguments{QStringLiteral("play")};
        if (hostile.Path.isEmpty())
            arguments << QStringLiteral("--id") << TLumetraDBValueConverter::EncodeID(KPlaylistId)
                      << QStringLiteral("--bitrate") << QStringLiteral("128");
        else
            arguments << QStringLiteral("--url") << FServer->URL(hostile.Path);
        if (hostile.Record != 0)
            arguments << QStringLiteral("--record") << QString::number(hostile.Record);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (Shortened) {
            environment.insert(QStringLiteral("KOLVENA_TEST_CONNECT_LIMIT_MS"),
                               QString::number(KConnectLimitMilliseconds));
            environment.insert(QStringLiteral("KOLVENA_TEST_RECONNECT_STEP_MS"),
                               QString::number(KReconnectStepMilliseconds));
        }
        FProcess.setProcessEnvironment(environment);
        FRequestsBefore = FServer->Requests().size();
        FFirstLine = FOutput.Lines().size();
        FPeakResident = 0;
        FProcess.start(qEnvironmentVariable("KOLVENA_BIN_DIR") + QStringLiteral("/kolvena-cli"), arguments);
        ASSERT_TRUE(FProcess.waitForStarted());
        FClock.start();
    }

    // Samples the child's peak resident size while waiting until Condition holds (at most Limit).
    bool Watch(const std::function<bool()>& Condition, std::chrono::milliseconds Limit)
    {
        QElapsedTimer clock;
        clock.start();
        while (!Condition()) {
            SamplePeakResident();
            if (clock.elapsed() > Limit.count())
                return false;
            FProcess.waitForReadyRead(20);
        }
        return true;
    }

    void SamplePeakResident()
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(FProcess.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                FPeakResident =
                    std::max(FPeakResident, line.mid(6).trimmed().split(' ').first().toLongLong() * 1024);
        }
    }

    // Whether the expected lines have come, in order.
    bool ExpectedLinesCame()
    {
        int next = 0;
        const QStringList& expected = GetParam().Expected;
        for (const QString& line : RunLines()) {
            if (next < expected.size() && line.startsWith(expected[next]))
                ++next;
        }
        return next == expected.size();
    }

    bool Ended() { return FProcess.state() == QProcess::NotRunning; }

    // Sends Ctrl-C; how long the program took to end.
    qint64 Interrupt()
    {
        QElapsedTimer clock;
        clock.start();
        ::kill(static_cast<pid_t>(FProcess.processId()), SIGINT);
        EXPECT_TRUE(FProcess.waitForFinished(30000));
        return clock.elapsed();
    }

    static qint64 FolderSize(const QString& Folder)
    {
        qint64 size = 0;
        QDirIterator files(Folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext())
            size += QFileInfo(files.next()).size();
        return size;
    }

    void ExpectBounds(qint64 Elapsed)
    {
        EXPECT_EQ(FProcess.exitStatus(), QProcess::NormalExit);
        if (!KSanitized) {
            EXPECT_LT(FPeakResident, KPeakResidentLimit);
        }
        const qint64 disk = FolderSize(FEnvironment->CacheHome()) + FolderSize(MusicFolder()) +
                            FolderSize(FEnvironment->TempDir());
        EXPECT_LT(disk, KDiskLimit);
        EXPECT_TRUE(QDir(FEnvironment->TempDir()).entryList(QDir::Files).isEmpty())
            << QDir(FEnvironment->TempDir()).entryList(QDir::Files).join(' ').toStdString();
        if (!GetParam().Path.isEmpty()) {
            // One connection per attempt, one attempt per countdown, and no more redirects than allowed.
            const qsizetype requests = FServer->Requests().size() - FRequestsBefore;
            EXPECT_LE(requests, 6 + 6 * (Elapsed / KCountdownMilliseconds)) << requests;
        }
        RecordProperty("PeakResidentKiB", static_cast<int>(FPeakResident / 1024));
        RecordProperty("DiskBytes", static_cast<int>(disk));
    }

    // The lines the current run printed.
    QStringList RunLines() { return FOutput.Lines().mid(FFirstLine); }
    QString Output() { return RunLines().join(QLatin1Char('\n')); }

    QProcess FProcess;
    TOutputLines FOutput{FProcess};
    qint64 FPeakResident = 0;
    qsizetype FRequestsBefore = 0;
    qsizetype FFirstLine = 0; // of the current run among FOutput's lines
    QElapsedTimer FClock;
};

TEST_P(THostileServerTest, EndsOrPlaysOnWithinItsBoundsAndStopsAtCtrlC)
{
    const THostileCase& hostile = GetParam();
    Start(true);
    ASSERT_TRUE(Watch([this] { return ExpectedLinesCame(); }, 30s)) << Output().toStdString();
    if (hostile.Ends) {
        ASSERT_TRUE(Watch([this] { return Ended(); }, 10s)) << Output().toStdString();
        const qint64 elapsed = FClock.elapsed();
        EXPECT_EQ(FProcess.exitCode(), 1);
        EXPECT_EQ(RunLines().mid(RunLines().size() - 2),
                  (QStringList{hostile.Expected.last(), QStringLiteral("reStopped 0")}));
        ExpectBounds(elapsed);

        // Ctrl-C in the middle of the misbehaviour, with the real time-outs.
        FProcess.close();
        Start(false);
        ASSERT_TRUE(
            Watch([this] { return RunLines().contains(QStringLiteral("reConnectionStart 0")); }, 20s));
        Watch([] { return false; }, 300ms);
    } else {
        Watch([this] { return Ended(); }, hostile.Hold);
        ASSERT_FALSE(Ended()) << Output().toStdString();
    }
    if (Ended()) {
        // A misbehaviour that is refused at once leaves nothing to interrupt.
        EXPECT_TRUE(hostile.Ends) << Output().toStdString();
        return;
    }
    const qint64 elapsed = FClock.elapsed();
    const qint64 interrupt = Interrupt();
    RecordProperty("InterruptMilliseconds", static_cast<int>(interrupt));
    EXPECT_LT(interrupt, KInterruptLimitMilliseconds);
    // A failure that the program reports just as Ctrl-C comes still counts (exit code 1).
    EXPECT_EQ(FProcess.exitCode(), hostile.Ends && RunLines().contains(hostile.Expected.last()) ? 1 : 0)
        << Output().toStdString();
    EXPECT_EQ(RunLines().last(), QStringLiteral("reStopped 0")) << Output().toStdString();
    ExpectBounds(elapsed);
}

QString Stream(const QString& Query)
{
    return QStringLiteral("/stream/tone.mp3?") + Query;
}

// A case that ends with reError Reason.
THostileCase Ending(std::string Name, QString Path, QByteArray Playlist, const QString& Reason,
                    QByteArray Rules = {})
{
    return {std::move(Name),
            std::move(Path),
            std::move(Playlist),
            {QStringLiteral("reError ") + Reason},
            true,
            0,
            0ms,
            std::move(Rules)};
}

// A case that plays on, recording in mode Record, for Hold after the expected lines.
THostileCase Playing(std::string Name, QString Path, QByteArray Playlist, QStringList Expected, int Record,
                     std::chrono::milliseconds Hold, QByteArray Rules = {})
{
    return {std::move(Name), std::move(Path), std::move(Playlist), std::move(Expected), false, Record, Hold,
            std::move(Rules)};
}

const QStringList KPlaying{QStringLiteral("rePlaying 0")};

INSTANTIATE_TEST_SUITE_P(
    Misbehaviours, THostileServerTest,
    ::testing::Values(
        Ending("EndlessHeaderLines", Stream("headers=endless"), {}, "seStationUnavailable"),
        Ending("AHeaderLineWithoutEnd", Stream("headers=longline"), {}, "seStationUnavailable"),
        Playing("AnEndlessBodyAtFullSpeed", Stream("pace=none"), {}, KPlaying, 3, 2s),
        Ending("ABodyTricklingAByteASecond", Stream("rate=1"), {}, "seTimeout"),
        Ending("APlaylistTricklingAByteASecond", {}, KGoodPlaylist, "seTimeout",
               R"([{"prefix": "/pls/", "params": {"rate": 1}}])"),
        Playing("LargestMetadataInEveryBlock", Stream("metamax=1&metaint=1000&title=0:A%20-%20B"), {},
                {"reTitleChanged A - Bxxxx", "rePlaying 0"}, 2, 1500ms),
        Playing("ANewTitleInEveryBlock", Stream("titleeach=1&metaint=2000&title=0:A%20-%20B"), {},
                {"reTitleChanged A - B 1", "rePlaying 0", "saved "}, 2, 1500ms),
        Playing("MetadataInterval0", Stream("metaint=0"), {}, KPlaying, 0, 1s),
        Playing("MetadataInterval1", Stream("metaint=1&title=0:A%20-%20B"), {},
                {"reTitleChanged A - B", "rePlaying 0"}, 0, 1s),
        Playing("AHugeMetadataInterval", Stream("metaint=4000000000&title=0:A%20-%20B"), {}, KPlaying, 0, 1s),
        Playing("AMetadataIntervalThatLies", Stream("metaint=16000&metalie=4000&title=0:A%20-%20B"), {},
                KPlaying, 2, 1500ms),
        Ending("RandomBytesLabelledAudio", "/stream/noise.bin?type=audio/mpeg", {}, "seNoAudio"),
        Ending("HtmlLabelledAudio", "/stream/page.html?type=audio/mpeg", {}, "seNoAudio"),
        Ending("HtmlLabelledAac", "/stream/page.html?type=audio/aacp", {}, "seNoAudio"),
        Ending("AServerThatNeverAnswers", Stream("delay=600"), {}, "seTimeout"),
        Ending("ARedirectLoop", Stream("redirect=1000"), {}, "seStationUnavailable"),
        Ending("ARedirectToAFile", Stream("location=file:///etc/passwd"), {}, "seStationUnavailable"),
        Ending("ARedirectToFtp", Stream("location=ftp://127.0.0.1:1/x.mp3"), {}, "seStationUnavailable"),
        Ending("ARedirectToGopher", Stream("location=gopher://127.0.0.1:1/x"), {}, "seStationUnavailable"),
        Playing("AChunkedBody", Stream("chunked=1000&metaint=3000&title=0:A%20-%20B"), {},
                {"reTitleChanged A - B", "rePlaying 0"}, 2, 1s),
        Playing("AChunkedBodyOfOneByteChunks", Stream("chunked=1"), {}, KPlaying, 0, 1s),
        Playing("AChunkedPlaylist", {}, KGoodPlaylist, KPlaying, 0, 1s,
                R"([{"prefix": "/pls/", "params": {"chunked": 7}}])"),
        Playing("DropsMidFrameAgainAndAgain", Stream("pace=none&br=32&cut=24000"), {},
                {"rePlaying 0", "reLinkState 0", "reReconnectAttempt 1", "reLinkState 1", "reLinkState 0",
                 "reReconnectAttempt 1", "reLinkState 1"},
                3, 0ms),
        Ending("AnEmptyPlaylist", {}, " ", "seStationUnavailable"),
        Ending("APlaylistWithoutEntries", {}, "[playlist]\nNumberOfEntries=0\n", "seStationUnavailable"),
        Ending("APlaylistClaimingEndlessEntries", {},
               "[playlist]\nNumberOfEntries=2147483647\nFile1={base}/stream/tone.mp3\nBitrate1=128\n",
               "seStationUnavailable"),
        Ending("AHugePlaylistOfDeadEntries", {}, PlaylistOf(1400, "http://127.0.0.1:1/"),
               "seStationUnavailable"),
        Ending("APlaylistOfEntriesThatNeverAnswer", {}, PlaylistOf(20, "{base}/stream/tone.mp3?delay=600"),
               "seTimeout"),
        Ending("APlaylistOverItsSizeLimit", {}, PlaylistOf(3000, "http://127.0.0.1:1/"),
               "sePlaylistTooLarge")),
    TCaseName());

} // namespace
