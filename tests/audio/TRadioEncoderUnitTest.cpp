#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "TAudioTestFixture.h"
#include "audio/TRadioEncoderUnit.h"
#include "audio/TRadioStreamThreadUnit.h"
#include "core/TLumetraPathManagerUnit.h"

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

TEST_F(TRadioEncoderTest, AnEncoderThatCannotStartSavesNoStaleOrEmptyTrack)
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
    EXPECT_EQ(StreamEvents().mid(StreamEvents().size() - 2),
              (QStringList{"reRecordingEnd 0", "reStopped 0"}));
}

} // namespace
