/*
 * Tests TNetworkStream against a local TFixtureServer that serves a generated MP3 tone, with query
 * parameters selecting the reply. SetUp makes the tone and keeps its bytes, so every read can be
 * compared with the file exactly. A stream is connected once, then read until Read returns 0 or
 * less. Metadata texts reach a callback along with the audio position they belong to, and
 * downloaded bytes reach an optional download callback. Other tests cover timeouts, the buffer
 * size chosen from the announced bitrate, Abort waking a blocked Read, and bounding of title
 * changes that pile up ahead of the reader.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "TFixtureServer.h"
#include "TTestAudio.h"
#include "platform/audioengine/stream/TNetworkStream.h"

namespace {

using namespace std::chrono_literals;

class TNetworkStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FServer.Start()) << FServer.ErrorText().toStdString();
        FTone = TTestAudio::MakeTone(FServer.Root(), "streams/tone.mp3", 2.0,
                                     {"-c:a", "libmp3lame", "-b:a", "128k"});
        ASSERT_FALSE(FTone.isEmpty());
        QFile file(FTone);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        FToneBytes = file.readAll().toStdString();
    }

    // Builds an unconnected stream for a path on the fixture server, with a fixed agent string and
    // the given timeout. Download, when set, receives the raw bytes as they arrive; the test that
    // uses it guards its buffer with a mutex.
    std::unique_ptr<TNetworkStream> Stream(const QString& PathAndQuery, int TimeoutMilliseconds = 5000,
                                           TDownloadProc Download = {})
    {
        return std::make_unique<TNetworkStream>(
            FServer.URL(PathAndQuery).toStdString(),
            TNetworkStream::TSettings{"KolvenaTest/1.0", TimeoutMilliseconds}, std::move(Download));
    }

    // Reads in 3000-byte pieces until Read returns 0 at the end, or a negative value on failure or
    // abort.
    static std::string ReadToEnd(TNetworkStream& Stream)
    {
        std::string bytes;
        std::uint8_t buffer[3000];
        int count = 0;
        while ((count = Stream.Read(buffer, sizeof buffer)) > 0) {
            bytes.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(count));
        }
        return bytes;
    }

    TFixtureServer FServer;
    QString FTone;
    std::string FToneBytes;
};

} // namespace

TEST_F(TNetworkStreamTest, StripsMetadataAndReachesEachTitleAtItsAudioPosition)
{
    std::mutex lock;
    std::string downloaded;
    // A title takes effect in the first metadata block after its byte position. So A at 0 arrives
    // after 1000 audio bytes, and B at 2500 arrives after 3000.
    auto stream = Stream("/stream/tone.mp3?icy=1&metaint=1000&title=0:A&title=2500:B&pace=none&loop=0", 5000,
                         [&](const char* data, std::uint32_t length) {
                             std::lock_guard guard(lock);
                             downloaded.append(data, length);
                         });
    std::vector<std::pair<std::string, std::uint64_t>> titles;
    stream->SetMetadataProc([&](const std::string& text, std::uint64_t position) {
        // The callback must fire as the reader reaches the text's position, so Position(Current)
        // equals the position it is given.
        EXPECT_EQ(position, stream->Position(TFilePosition::Current));
        titles.emplace_back(text, position);
    });
    ASSERT_TRUE(stream->Connect());
    EXPECT_TRUE(stream->IsIcyReply());
    EXPECT_EQ(stream->HeaderLines().front(), "ICY 200 OK");
    EXPECT_EQ(stream->ContentType(), "audio/mpeg");
    const auto& lines = stream->HeaderLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "icy-name: tone"), lines.end());

    // Both what was read and what was downloaded equal the file, so the metadata blocks were
    // removed from both.
    EXPECT_EQ(ReadToEnd(*stream), FToneBytes);
    std::lock_guard guard(lock);
    EXPECT_EQ(downloaded, FToneBytes);
    using TTitle = std::pair<std::string, std::uint64_t>;
    EXPECT_EQ(titles, (std::vector<TTitle>{{"StreamTitle='A';", 1000}, {"StreamTitle='B';", 3000}}));
}

TEST_F(TNetworkStreamTest, HttpRepliesKeepTheirStatusLineAndAskForMetadataWithTheAgent)
{
    auto stream = Stream("/stream/tone.mp3?metaint=500&pace=none&loop=0");
    ASSERT_TRUE(stream->Connect());
    EXPECT_FALSE(stream->IsIcyReply());
    EXPECT_TRUE(stream->HeaderLines().front().starts_with("HTTP/1.1 200"));
    EXPECT_EQ(ReadToEnd(*stream), FToneBytes);
    const auto requests = FServer.Requests();
    ASSERT_EQ(requests.size(), 1);
    const QJsonObject headers = requests.front().value("headers").toObject();
    // Without icy=1 the server answers with plain HTTP. Even so, the request still carried
    // icy-metadata: 1 and the agent string from TSettings.
    EXPECT_EQ(headers.value("icy-metadata").toString(), "1");
    EXPECT_EQ(headers.value("user-agent").toString(), "KolvenaTest/1.0");
}

TEST_F(TNetworkStreamTest, FollowsRedirects)
{
    auto stream = Stream("/stream/tone.mp3?redirect=2&pace=none&loop=0");
    ASSERT_TRUE(stream->Connect());
    EXPECT_EQ(ReadToEnd(*stream), FToneBytes);
}

TEST_F(TNetworkStreamTest, RefusesWhatIsNotAStreamReply)
{
    // Each path asks the fixture for a reply that Connect must refuse.
    for (const char* path :
         {"/stream/tone.mp3?status=404", "/stream/tone.mp3?status=500", "/stream/missing.mp3",
          "/stream/tone.mp3?garbage=300", "/stream/tone.mp3?location=file:///etc/passwd",
          "/stream/tone.mp3?redirect=9", "/stream/tone.mp3?cut=0"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(Stream(path)->Connect());
    }
    // Nothing listens on port 1 of the loopback address, and the agent string is empty here.
    TNetworkStream closedPort("http://127.0.0.1:1/", {"", 2000}, {});
    EXPECT_FALSE(closedPort.Connect());
}

TEST_F(TNetworkStreamTest, GivesUpOnASilentServerAfterTheTimeout)
{
    const auto start = std::chrono::steady_clock::now();
    // With a 500 ms timeout, Connect must give up well within 3 s, however long the server delays.
    EXPECT_FALSE(Stream("/stream/tone.mp3?delay=10", 500)->Connect());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);

    // The stream delivers exactly the 5000 bytes sent before the stall, and its reads end by
    // timeout rather than waiting out the stall.
    auto stalled = Stream("/stream/tone.mp3?stall_at=5000&stall=10&pace=none", 500);
    ASSERT_TRUE(stalled->Connect());
    EXPECT_EQ(ReadToEnd(*stalled).size(), 5000u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 6s);
}

TEST_F(TNetworkStreamTest, BufferHoldsFiveSecondsAtTheAnnouncedBitrate)
{
    for (const auto& [bitrate, size] : std::vector<std::pair<QString, std::uint64_t>>{
             {"128", 80000}, {"32", 20000}, {"1", 16384}, {"100000", 1024 * 1024}}) {
        SCOPED_TRACE(bitrate.toStdString());
        auto stream = Stream("/stream/tone.mp3?pace=none&br=" + bitrate);
        ASSERT_TRUE(stream->Connect());
        EXPECT_EQ(stream->Position(TFilePosition::End), size);
    }
    // A full buffer holds the connection back: the backlog never exceeds the buffer.
    auto stream = Stream("/stream/tone.mp3?pace=none&br=32");
    ASSERT_TRUE(stream->Connect());
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    // Waits until the buffer holds 20000 bytes. The extra 200 ms then shows that the download
    // stops there while nothing is read.
    while (stream->Position(TFilePosition::Download) < 20000 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(stream->Position(TFilePosition::Download), 20000u);
    EXPECT_EQ(stream->Position(TFilePosition::Current), 0u);
    std::uint8_t buffer[4000];
    EXPECT_EQ(stream->Read(buffer, sizeof buffer), 4000);
    EXPECT_EQ(stream->Position(TFilePosition::Current), 4000u);
}

TEST_F(TNetworkStreamTest, AbortWakesABlockedReader)
{
    auto stream = Stream("/stream/tone.mp3?stall_at=100&stall=20&pace=none");
    ASSERT_TRUE(stream->Connect());
    std::uint8_t buffer[200];
    // The first Read returns the 100 bytes sent before the stall, rather than waiting to fill the
    // buffer.
    ASSERT_EQ(stream->Read(buffer, sizeof buffer), 100);
    std::atomic<int> result{0};
    std::thread reader([&] { result = stream->Read(buffer, sizeof buffer); });
    std::this_thread::sleep_for(100ms);
    stream->Abort();
    reader.join();
    // Abort makes the Read blocked in the other thread return -1.
    EXPECT_EQ(result, -1);
}

struct TTitleFloodCase
{
    const char* Name;
    int Interval; // the metadata interval, and the distance between two changes
    int Changes;
    bool EveryChangeKept;
};

TEST_F(TNetworkStreamTest, TitleChangesAheadOfTheReaderAreKeptAndTheLatestIsNeverLost)
{
    // Title i stands in the block after (i + 1) × Interval audio bytes. The reader starts once the
    // buffer (20000 bytes at 32 kbit/s) is full, so every change in it waits at once.
    const TTitleFloodCase cases[] = {
        {"a change at every block of a full buffer", 500, 39, true},
        {"a change every 16 bytes, far more than the buffer's blocks", 16, 1500, false},
    };
    for (const TTitleFloodCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QJsonArray titles;
        for (int i = 0; i < c.Changes; ++i)
            titles.append(QJsonObject{{"at", i * c.Interval + 1}, {"title", QStringLiteral("T%1").arg(i)}});
        const QString name = QStringLiteral("flood%1.mp3").arg(c.Interval);
        // The tone is stored under a new name, with a titles file beside it that lists each title
        // and the byte position where it starts.
        ASSERT_TRUE(FServer.WriteFile("streams/" + name, QByteArray::fromStdString(FToneBytes)));
        ASSERT_TRUE(FServer.WriteFile("streams/" + name + ".titles.json", QJsonDocument(titles).toJson()));
        auto stream =
            Stream(QStringLiteral("/stream/%1?metaint=%2&pace=none&br=32&loop=0").arg(name).arg(c.Interval));
        std::vector<std::pair<std::string, std::uint64_t>> reached;
        stream->SetMetadataProc(
            [&](const std::string& text, std::uint64_t position) { reached.emplace_back(text, position); });
        ASSERT_TRUE(stream->Connect());
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        // Waits until the download has filled the 20000-byte buffer, so every change inside it is
        // already queued before any reading starts.
        while (stream->Position(TFilePosition::Download) < 20000 &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        ASSERT_EQ(stream->Position(TFilePosition::Download), 20000u);
        EXPECT_EQ(ReadToEnd(*stream), FToneBytes);

        ASSERT_FALSE(reached.empty());
        // Whatever was merged, the last title must be delivered.
        EXPECT_EQ(reached.back().first,
                  QStringLiteral("StreamTitle='T%1';").arg(c.Changes - 1).toStdString());
        // Positions must strictly increase, so changes that landed on one position were merged
        // into a single entry.
        for (std::size_t i = 1; i < reached.size(); ++i)
            EXPECT_LT(reached[i - 1].second, reached[i].second);
        if (c.EveryChangeKept) {
            std::vector<std::pair<std::string, std::uint64_t>> all;
            // 39 changes at 500 bytes each reach position 19500, which is inside the 20000-byte
            // buffer. Each change must arrive on its own at its block.
            for (int i = 0; i < c.Changes; ++i)
                all.emplace_back(QStringLiteral("StreamTitle='T%1';").arg(i).toStdString(),
                                 static_cast<std::uint64_t>((i + 1) * c.Interval));
            EXPECT_EQ(reached, all);
        } else {
            // Changes closer together than 1/256 of the buffer share an entry: what waited while the
            // buffer was full stays bounded.
            const auto waited = std::count_if(reached.begin(), reached.end(),
                                              [](const auto& title) { return title.second <= 20000; });
            // 20000 bytes hold 1250 blocks of 16 bytes, each with a change. Folded at about 78
            // bytes per entry (20000 / 256), they shrink to at most 257 entries, yet more than 100
            // must remain.
            EXPECT_GT(waited, 100);
            EXPECT_LE(waited, 257);
        }
    }
}
