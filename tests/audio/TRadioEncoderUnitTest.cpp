#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "TAudioTestFixture.h"
#include "audio/TRadioEncoderUnit.h"
#include "audio/TRadioStreamThreadUnit.h"
#include "core/TLumetraPathManagerUnit.h"
#include "support/TTestFiles.h"

namespace {

using namespace std::chrono_literals;

class TRadioEncoderTest : public TAudioTestFixture
{
protected:
    void SetUp() override
    {
        TAudioTestFixture::SetUp();
        // Noise, so that Vorbis needs a bitrate like a station's and the titles stand seconds apart.
        ASSERT_TRUE(MakeStreamFile(QStringLiteral("tone.ogg"), 6,
                                   {QStringLiteral("-c:a"), QStringLiteral("libvorbis"),
                                    QStringLiteral("-q:a"), QStringLiteral("4")},
                                   QStringLiteral("anoisesrc=color=pink:amplitude=0.3")));
        FOggSize = QFile(FServer->Root() + QStringLiteral("/streams/tone.ogg")).size();
    }

    // Two titles, the second about three fifths into the file.
    QString TwoTracks() const
    {
        return StreamURL(QStringLiteral("tone.ogg"),
                         QStringLiteral("metaint=2000&title=0:A%20-%20One&title=%1:B%20-%20Two&"
                                        "loop=0&name=Ogg%20FM")
                             .arg(FOggSize * 3 / 5 / 2000 * 2000));
    }

    qint64 FOggSize = 0;
};

TEST_F(TRadioEncoderTest, AnOggStreamIsRecordedAsMp3ThroughTheEncoder)
{
    EXPECT_EQ(TRadioEncoder::CommandLine(), QStringLiteral("\"lame\" --alt-preset standard - \"") +
                                                TLumetraPathManager::GetEncodedBufferFilePath() +
                                                QLatin1Char('"'));
    TRadioStreamThread::Play(TwoTracks(), false);
    ASSERT_TRUE(WaitForEvent(QStringLiteral("rePlaying")));
    QElapsedTimer playing;
    playing.start();
    EXPECT_TRUE(TRadioEncoder::IsEncoding());
    TRadioStreamThread::SetRecordMode(2);
    ASSERT_TRUE(WaitForEvent(QStringLiteral("reTitleChanged B - Two")));
    WaitUntil([] { return false; }, 1000ms);
    TRadioStreamThread::Stop();
    const double played = playing.elapsed() / 1000.0;
    EXPECT_FALSE(TRadioEncoder::IsEncoding());
    const QString folder = MusicFolder() + QStringLiteral("Ogg FM/");
    ASSERT_EQ(SavedFiles(), (QStringList{folder + "A - One.mp3", folder + "B - Two.mp3"}));
    double total = 0;
    for (const QString& file : SavedFiles()) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_EQ(DecodeErrors(file), QString());
        const double seconds = FramesSeconds(file);
        EXPECT_GT(seconds, 0.5);
        total += seconds;
    }
    // The encoder hears what is played, so the two tracks together are at most the time played (a busy
    // machine may play less), give or take the output's lead.
    EXPECT_LT(total, played + 0.6);
}

// Plain listening runs no encoder process; a recording started in the middle of a track hands LAME the
// whole track, faster than real time, and saves it from its beginning.
TEST_F(TRadioEncoderTest, ListeningRunsNoLameAndARecordingStillGetsTheTrackFromItsBeginning)
{
    // A lame on PATH that notes each start.
    QTemporaryDir bin;
    const QString starts = bin.filePath(QStringLiteral("starts"));
    const QString wrapper = bin.filePath(QStringLiteral("lame"));
    ASSERT_TRUE(
        WriteTestFile(wrapper, QStringLiteral("#!/bin/sh\necho started >> '%1'\nexec '%2' \"$@\"\n")
                                   .arg(starts, QStandardPaths::findExecutable(QStringLiteral("lame")))
                                   .toUtf8()));
    QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toUtf8() + ':' + path);
    // Three titles: the first track is only listened to, the second is recorded from its middle.
    const qint64 third = FOggSize / 3 / 2000 * 2000;
    TRadioStreamThread::Play(StreamURL(QStringLiteral("tone.ogg"),
                                       QStringLiteral("metaint=2000&title=0:A%20-%20One&title=%1:B%20-%20Two&"
                                                      "title=%2:C%20-%20Three&loop=0&name=Ogg%20FM")
                                           .arg(third)
                                           .arg(2 * third)),
                             false);
    ASSERT_TRUE(WaitForEvent(QStringLiteral("reTitleChanged B - Two")));
    const qint64 trackStart = EventTime(QStringLiteral("reTitleChanged B - Two"));
    EXPECT_TRUE(TRadioEncoder::IsEncoding());
    EXPECT_FALSE(TRadioEncoder::IsRecording());
    WaitUntil([] { return false; }, 1000ms);
    EXPECT_FALSE(QFile::exists(starts)) << "LAME ran while nobody recorded";
    TRadioStreamThread::SetRecordMode(1);
    EXPECT_TRUE(TRadioEncoder::IsRecording());
    ASSERT_TRUE(WaitForEvent(QStringLiteral("reTitleChanged C - Three")));
    const double played = (EventTime(QStringLiteral("reTitleChanged C - Three")) - trackStart) / 1000.0;
    TRadioStreamThread::Stop();
    qputenv("PATH", path);
    const QString track = MusicFolder() + QStringLiteral("Ogg FM/B - Two.mp3");
    ASSERT_EQ(SavedFiles(), QStringList{track});
    EXPECT_EQ(DecodeErrors(track), QString());
    EXPECT_NEAR(FramesSeconds(track), played, 0.6);
    EXPECT_EQ(ReadTestFile(starts), "started\n");
}

// The reconnection comes in the first track; the running encoder goes on with the new stream, so the
// track holds the sound of both connections.
TEST_F(TRadioEncoderTest, AReconnectionMovesTheRunningEncoderToTheNewStream)
{
    TRadioStreamThread::SetReconnectInterval(50ms);
    const qint64 cut = FOggSize * 2 / 5;
    ASSERT_TRUE(FServer->SetFaultRules(
        {QJsonObject{{"prefix", "/stream/"}, {"params", QJsonObject{{"cut", cut}}}, {"times", 1}}}));
    // 32 kbit/s announced, so that the first connection fills the network buffer before it ends.
    TRadioStreamThread::Play(TwoTracks() + QStringLiteral("&br=32"), false);
    ASSERT_TRUE(WaitForEvent(QStringLiteral("rePlaying")));
    TRadioStreamThread::SetRecordMode(2);
    const qint64 start = EventTime(QStringLiteral("rePlaying"));
    ASSERT_TRUE(WaitForEvent(QStringLiteral("reLinkState 1")));
    const qint64 lost = EventTime(QStringLiteral("reLinkState 0"));
    const qint64 back = EventTime(QStringLiteral("reLinkState 1"));
    ASSERT_TRUE(WaitForEvent(QStringLiteral("reTitleChanged B - Two")));
    const qint64 end = EventTime(QStringLiteral("reTitleChanged B - Two"));
    TRadioStreamThread::Stop();
    const QString track = MusicFolder() + QStringLiteral("Ogg FM/A - One.mp3");
    ASSERT_TRUE(SavedFiles().contains(track));
    EXPECT_EQ(DecodeErrors(track), QString());
    // What played before the loss and after the return, give or take the queues' lead.
    EXPECT_NEAR(FramesSeconds(track), ((lost - start) + (end - back)) / 1000.0, 0.8);
    EXPECT_GT(end - back, 1500);
}

TEST_F(TRadioEncoderTest, AnEncoderThatCannotStartSavesNoStaleOrEmptyTrackAndSaysSo)
{
    QDir().mkpath(TLumetraPathManager::GetLocalDataFolderPath());
    QFile stale(TLumetraPathManager::GetEncodedBufferFilePath());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write(QByteArray(4096, 'x'));
    stale.close();
    QTemporaryDir emptyPath;
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", emptyPath.path().toUtf8());
    TRadioStreamThread::Play(TwoTracks(), false);
    ASSERT_TRUE(WaitForEvent(QStringLiteral("rePlaying")));
    EXPECT_FALSE(TRadioEncoder::IsEncoding());
    TRadioStreamThread::SetRecordMode(2);
    ASSERT_TRUE(WaitForEvent(QStringLiteral("reTitleChanged B - Two")));
    TRadioStreamThread::Stop();
    qputenv("PATH", path);
    EXPECT_EQ(SavedFiles(), QStringList());
    const QStringList events = StreamEvents();
    // The finished track and the one the stop cut are both reported as lost.
    EXPECT_EQ(events.mid(events.indexOf("reRecordingStart 2") + 1),
              (QStringList{"reRecordingSaveFailed ", "reTitleChanged B - Two", "reRecordingSaveFailed ",
                           "reRecordingEnd 0", "reStopped 0"}));
}

} // namespace
