/*
 * Tests CreateUrlStream against TFixtureServer, a local server whose query parameters shape each
 * reply: ICY headers, metadata interval and titles, pacing, stalls, cuts, bursts and playlists.
 * TSyncLog registers Meta, Stall, End and OggChange syncs on one stream. As each sync runs, it
 * records the Current and Download file positions and the Meta tags of that moment, so tests can
 * check what the engine showed exactly when it reported an event. SetUp starts the server,
 * initializes a "null" output and sets the network agent before any stream is opened.
 */
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonObject>

#include "TFixtureServer.h"
#include "TTestAudio.h"
#include "platform/audioengine/TAudioEngine.h"

namespace {

using namespace std::chrono_literals;

struct TSyncCall
{
    TSyncKind FKind;
    std::uint32_t FData;
    // Positions are read inside the procedure, on the sync thread, before the log's lock is taken.
    std::uint64_t FCurrent;  // file position CURRENT when the sync ran
    std::uint64_t FDownload; // file position DOWNLOAD when the sync ran
    // The Meta tags at that moment, or empty when there are none.
    QByteArray FMeta;
};

// Records the syncs of one stream, as they run on the engine's sync thread.
class TSyncLog
{
public:
    // The procedures capture this, so the log must live as long as the stream's syncs can run.
    TSyncLog(TAudioEngine& Engine, TAudioHandle Stream) : FEngine(Engine)
    {
        for (const TSyncKind kind :
             {TSyncKind::Meta, TSyncKind::Stall, TSyncKind::End, TSyncKind::OggChange}) {
            Engine.SetSync(
                Stream, kind, [this, kind](TAudioHandle, TAudioHandle channel, std::uint32_t data) {
                    // The engine is queried without holding FLock, so the log's lock is never held
                    // across a call into the engine.
                    const TSyncCall call{kind, data, FEngine.GetFilePosition(channel, TFilePosition::Current),
                                         FEngine.GetFilePosition(channel, TFilePosition::Download),
                                         FEngine.GetTags(channel, TTagKind::Meta).value_or(QByteArray())};
                    std::lock_guard lock(FLock);
                    FCalls.push_back(call);
                    FCalled.notify_all();
                });
        }
    }

    // Waits until a sync of Kind ran Count times; the calls so far either way.
    std::vector<TSyncCall> WaitFor(TSyncKind Kind, std::size_t Count, std::chrono::milliseconds Limit)
    {
        std::unique_lock lock(FLock);
        FCalled.wait_for(lock, Limit, [&] { return Of(Kind).size() >= Count; });
        return Of(Kind);
    }

private:
    // Called only with FLock held. The result keeps the order in which the calls arrived.
    std::vector<TSyncCall> Of(TSyncKind Kind) const
    {
        std::vector<TSyncCall> calls;
        std::copy_if(FCalls.begin(), FCalls.end(), std::back_inserter(calls),
                     [Kind](const TSyncCall& call) { return call.FKind == Kind; });
        return calls;
    }

    TAudioEngine& FEngine;
    std::mutex FLock;
    std::condition_variable FCalled;
    std::vector<TSyncCall> FCalls;
};

class TAudioEngineUrlStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FServer.Start()) << FServer.ErrorText().toStdString();
        ASSERT_TRUE(FEngine.Init("null"));
        // The agent is set before any stream opens, so every request the server records should
        // carry it.
        FEngine.SetNetworkAgent("KolvenaTest/2.0");
    }

    void MakeStreamFile(const QString& Name, double Seconds, const QStringList& Options)
    {
        // Files written under streams/ are what the /stream/ paths serve.
        ASSERT_FALSE(TTestAudio::MakeTone(FServer.Root(), "streams/" + Name, Seconds, Options).isEmpty());
    }

    TAudioHandle Open(const QString& PathAndQuery, TDownloadProc Download = {})
    {
        // Download is an optional procedure that receives the stream's data; it defaults to empty.
        return FEngine.CreateUrlStream(FServer.URL(PathAndQuery).toStdString(), std::move(Download));
    }

    TFixtureServer FServer;
    TAudioEngine FEngine;
};

const QStringList Mp3Options{"-c:a", "libmp3lame", "-b:a", "128k"};

} // namespace

TEST_F(TAudioEngineUrlStreamTest, IcyStreamHasItsTypeAndHeaderTags)
{
    MakeStreamFile("tone.mp3", 1.0, Mp3Options);
    const TAudioHandle stream = Open("/stream/tone.mp3?icy=1&name=Test%20Radio&pace=none");
    ASSERT_NE(stream, 0u);
    EXPECT_EQ(FEngine.GetChannelInfo(stream)->FChannelType, TChannelType::Mp3);
    const auto icy = FEngine.GetTags(stream, TTagKind::Icy);
    ASSERT_TRUE(icy);
    // ICY tags begin with the status line, hold NUL-terminated header lines, and end with an extra
    // NUL.
    EXPECT_TRUE(icy->startsWith(QByteArray("ICY 200 OK\0", 11)));
    EXPECT_TRUE(icy->contains(QByteArray("\0icy-name: Test Radio\0", 22)));
    EXPECT_TRUE(icy->endsWith(QByteArray("\0\0", 2)));
    EXPECT_FALSE(FEngine.GetTags(stream, TTagKind::Http));
    // An ICY stream reports no length and cannot be repositioned.
    EXPECT_EQ(FEngine.GetLength(stream), AudioPositionError);
    EXPECT_FALSE(FEngine.SetPosition(stream, 0));

    // Without icy=1, the same file comes with HTTP tags and no ICY tags.
    const TAudioHandle plain = Open("/stream/tone.mp3?pace=none");
    ASSERT_NE(plain, 0u);
    EXPECT_TRUE(FEngine.GetTags(plain, TTagKind::Http));
    EXPECT_FALSE(FEngine.GetTags(plain, TTagKind::Icy));
    for (const QJsonObject& request : FServer.Requests()) {
        EXPECT_EQ(request.value("headers").toObject().value("user-agent").toString(), "KolvenaTest/2.0");
    }
}

TEST_F(TAudioEngineUrlStreamTest, TitleChangesWhenTheDecoderReachesItsBlock)
{
    MakeStreamFile("tone.mp3", 2.0, Mp3Options);
    // The whole file arrives at once; the titles stand at audio bytes 8000 and 24000.
    const TAudioHandle stream =
        Open("/stream/tone.mp3?metaint=8000&title=0:First&title=20000:Second&pace=none&loop=0");
    ASSERT_NE(stream, 0u);
    TSyncLog syncs(FEngine, stream);
    // Nothing is decoded before the first play: once the first block is in, the title is the first one
    // received, and no sync set before playing misses a change.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // Polls until the block carrying the second title (byte 24000) has arrived, or for at most 5
    // s.
    while (FEngine.GetFilePosition(stream, TFilePosition::Download) < 24000 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(FEngine.GetTags(stream, TTagKind::Meta), QByteArray("StreamTitle='First';"));
    EXPECT_LT(FEngine.GetFilePosition(stream, TFilePosition::Current), 8000u); // only what opening probed
    ASSERT_TRUE(FEngine.Play(stream, false));
    const auto titles = syncs.WaitFor(TSyncKind::Meta, 2, 5s);
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[0].FMeta, "StreamTitle='First';");
    EXPECT_EQ(titles[1].FMeta, "StreamTitle='Second';");
    // The sync fires only when decoding reaches 24000, while far more had already been downloaded.
    EXPECT_GE(titles[1].FCurrent, 24000u);
    EXPECT_GT(titles[1].FDownload, titles[1].FCurrent); // received long before it was reached
    EXPECT_EQ(syncs.WaitFor(TSyncKind::End, 1, 5s).size(), 1u);
}

TEST_F(TAudioEngineUrlStreamTest, EachTitleSyncReadsTheTextOfItsOwnBlock)
{
    MakeStreamFile("tone.mp3", 2.0, Mp3Options);
    // A new title in every block of 500 bytes: the decoder reaches many of them at once when it starts.
    QString titles;
    // Title i is placed at byte i × 500 + 1, so it falls in the block that ends at 500 × (i + 1).
    // For example, title 2 at 1001 lands at 1500.
    for (int i = 0; i < 30; ++i)
        titles += QStringLiteral("&title=%1:T%2").arg(i * 500 + 1).arg(i);
    const TAudioHandle stream = Open("/stream/tone.mp3?metaint=500&pace=none&loop=0" + titles);
    ASSERT_NE(stream, 0u);
    // A slow first procedure: by the time the next one runs, the decoder has gone on to later blocks.
    std::atomic<bool> first{true};
    FEngine.SetSync(stream, TSyncKind::Meta, [&](TAudioHandle, TAudioHandle, std::uint32_t) {
        if (first.exchange(false))
            std::this_thread::sleep_for(100ms);
    });
    TSyncLog syncs(FEngine, stream);
    ASSERT_TRUE(FEngine.Play(stream, false));
    // Opening the stream probed its first blocks before any sync was set; the rest come one by one, all
    // before the end.
    ASSERT_EQ(syncs.WaitFor(TSyncKind::End, 1, 5s).size(), 1u);
    // Count 0 with no wait returns at once with every Meta call so far.
    const auto reached = syncs.WaitFor(TSyncKind::Meta, 0, 0ms);
    // No more than the first few titles may be lost to the probe made while opening.
    ASSERT_GE(reached.size(), 25u);
    for (const TSyncCall& call : reached) {
        SCOPED_TRACE(call.FData);
        EXPECT_EQ(call.FMeta.toStdString(),
                  QStringLiteral("StreamTitle='T%1';").arg(call.FData / 500 - 1).toStdString());
    }
    // The last title, 29 at byte 14501, belongs to the block at 15000.
    EXPECT_EQ(reached.back().FData, 15000u);
}

TEST_F(TAudioEngineUrlStreamTest, StallAndResumeAreReportedWhileThePlaybackWaitsForData)
{
    MakeStreamFile("tone.mp3", 2.0, Mp3Options);
    // A 20000-byte buffer (br=32) and a two-second silence after 24000 bytes (1.5 s of sound).
    const TAudioHandle stream = Open("/stream/tone.mp3?br=32&pace=none&stall_at=24000&stall=2");
    ASSERT_NE(stream, 0u);
    TSyncLog syncs(FEngine, stream);
    ASSERT_TRUE(FEngine.Play(stream, false));
    const auto stalls = syncs.WaitFor(TSyncKind::Stall, 2, 8s);
    ASSERT_EQ(stalls.size(), 2u);
    // A stall reports 0 when playback starts waiting and 1 when it resumes. The channel stays
    // playing, with no end in between.
    EXPECT_EQ(stalls[0].FData, 0u);
    EXPECT_EQ(stalls[1].FData, 1u);
    EXPECT_EQ(FEngine.GetActivity(stream), TChannelActivity::Playing);
    EXPECT_TRUE(syncs.WaitFor(TSyncKind::End, 1, 0ms).empty());
}

TEST_F(TAudioEngineUrlStreamTest, EndSyncWhenTheServerClosesTheStream)
{
    MakeStreamFile("tone.mp3", 2.0, Mp3Options);
    // The reply ends after 12000 bytes, and playback must then report its end and stop.
    const TAudioHandle stream = Open("/stream/tone.mp3?pace=none&cut=12000");
    ASSERT_NE(stream, 0u);
    TSyncLog syncs(FEngine, stream);
    ASSERT_TRUE(FEngine.Play(stream, false));
    EXPECT_EQ(syncs.WaitFor(TSyncKind::End, 1, 4s).size(), 1u);
    EXPECT_EQ(FEngine.GetActivity(stream), TChannelActivity::Stopped);
}

TEST_F(TAudioEngineUrlStreamTest, TheServersBurstAloneFillsTheBufferForTheBufferingWait)
{
    MakeStreamFile("tone.mp3", 2.0, Mp3Options);
    // Nothing comes after a burst of 62,000 bytes while the test waits: 77.5 % of the 80,000-byte buffer.
    // Opening the stream may not read so much of it that the rest is three quarters of the buffer no more.
    const TAudioHandle stream = Open("/stream/tone.mp3?icy=1&burst=62000&stall_at=62000&stall=5");
    ASSERT_NE(stream, 0u);
    const std::uint64_t end = FEngine.GetFilePosition(stream, TFilePosition::End);
    // For this stream, End gives the size of the download buffer rather than a file length.
    ASSERT_EQ(end, 80000u);
    std::uint64_t fill = 0;
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    while (fill <= 75 && std::chrono::steady_clock::now() < deadline) {
        // Fill is the share of the buffer downloaded but not yet decoded, in whole percent: 62000
        // bytes ahead of position 0 gives 62000 × 100 / 80000 = 77.
        fill = (FEngine.GetFilePosition(stream, TFilePosition::Download) -
                FEngine.GetFilePosition(stream, TFilePosition::Current)) *
               100 / end;
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_GT(fill, 75u);
}

TEST_F(TAudioEngineUrlStreamTest, DownloadProcGetsTheAudioAndFreeEndsTheConnection)
{
    MakeStreamFile("tone.mp3", 2.0, Mp3Options);
    std::atomic<std::uint64_t> received{0};
    const TAudioHandle stream = Open("/stream/tone.mp3?icy=1&metaint=1000&title=0:x",
                                     [&](const char*, std::uint32_t length) { received += length; });
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(FEngine.Play(stream, false));
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (received == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(FEngine.FreeStream(stream));
    // After FreeStream, the count must not grow for 300 ms: the connection is closed and no more
    // data is delivered.
    const std::uint64_t atFree = received;
    EXPECT_GT(atFree, 0u);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(received, atFree);
}

TEST_F(TAudioEngineUrlStreamTest, OggStreamsHaveTheirCommentsAsTags)
{
    MakeStreamFile("tone.ogg", 1.0,
                   {"-c:a", "libvorbis", "-metadata", "ARTIST=Band", "-metadata", "TITLE=Song"});
    const TAudioHandle stream = Open("/stream/tone.ogg?pace=none");
    ASSERT_NE(stream, 0u);
    EXPECT_EQ(FEngine.GetChannelInfo(stream)->FChannelType, TChannelType::Ogg);
    const auto tags = FEngine.GetTags(stream, TTagKind::Ogg);
    ASSERT_TRUE(tags);
    EXPECT_TRUE(tags->contains(QByteArray("TITLE=Song\0", 11)));
}

TEST_F(TAudioEngineUrlStreamTest, NextLinkOfAChainedOggStreamChangesItsTags)
{
    const QStringList vorbis{"-c:a", "libvorbis"};
    const QString first =
        TTestAudio::MakeTone(FServer.Root(), "a.ogg", 0.5, vorbis + QStringList{"-metadata", "TITLE=First"});
    const QString second =
        TTestAudio::MakeTone(FServer.Root(), "b.ogg", 0.5, vorbis + QStringList{"-metadata", "TITLE=Second"});
    QFile a(first);
    QFile b(second);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    // Two complete Ogg files joined into one reply form a chained stream with two links.
    ASSERT_TRUE(FServer.WriteFile("streams/chain.ogg", a.readAll() + b.readAll()));
    const TAudioHandle stream = Open("/stream/chain.ogg?pace=none&loop=0");
    ASSERT_NE(stream, 0u);
    TSyncLog syncs(FEngine, stream);
    // Before playing, the tags are those of the first link.
    EXPECT_TRUE(FEngine.GetTags(stream, TTagKind::Ogg)->contains("TITLE=First"));
    ASSERT_TRUE(FEngine.Play(stream, false));
    // Reaching the second link raises one OggChange sync, and the tags switch to the second title.
    EXPECT_EQ(syncs.WaitFor(TSyncKind::OggChange, 1, 3s).size(), 1u);
    EXPECT_TRUE(FEngine.GetTags(stream, TTagKind::Ogg)->contains("TITLE=Second"));
}

TEST_F(TAudioEngineUrlStreamTest, CreateFailsForRepliesThatAreNotAudio)
{
    MakeStreamFile("tone.mp3", 1.0, Mp3Options);
    for (const char* path :
         {"/stream/tone.mp3?status=404", "/blob/64K", "/blob/endless", "/stream/tone.mp3?garbage=500"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Open(path), 0u);
    }
}

TEST_F(TAudioEngineUrlStreamTest, PlaylistRepliesAreFollowedToTheirFirstStream)
{
    MakeStreamFile("tone.mp3", 1.0, Mp3Options);
    ASSERT_TRUE(FServer.WriteFile("pls/42",
                                  "[playlist]\nNumberOfEntries=2\nFile1={base}/stream/tone.mp3?icy=1\n"
                                  "File2={base}/stream/missing.mp3\n"));
    ASSERT_TRUE(FServer.WriteFile("pls/empty", "[playlist]\nNumberOfEntries=0\n"));
    ASSERT_TRUE(FServer.WriteFile("pls/loop", "[playlist]\nFile1={base}/pls/loop\n"));
    std::atomic<std::uint64_t> received{0};
    const TAudioHandle stream = Open("/pls/42", [&](const char* data, std::uint32_t length) {
        received += length;
        // The procedure gets the audio of the followed stream, never the playlist text itself.
        EXPECT_NE(std::string(data, std::min<std::uint32_t>(length, 10)), "[playlist]");
    });
    ASSERT_NE(stream, 0u);
    EXPECT_EQ(FEngine.GetChannelInfo(stream)->FChannelType, TChannelType::Mp3);
    EXPECT_TRUE(FEngine.GetTags(stream, TTagKind::Icy));
    // The first entry opened, so the second, missing one is never needed.
    EXPECT_GT(received, 0u);
    // An empty playlist and a playlist that names itself both give no stream.
    EXPECT_EQ(Open("/pls/empty"), 0u);
    EXPECT_EQ(Open("/pls/loop"), 0u);
}
