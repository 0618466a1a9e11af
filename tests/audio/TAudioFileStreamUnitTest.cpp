/*
 * Tests of TAudioFileStream on the audio fixture. A half-second MP3 made by ffmpeg is played from
 * its local path, and the events the class posts to the fixture's window are compared in order.
 * The tests cover stopping, a file that cannot be opened, the hand-over between file and radio
 * playback, and a volume set before playback, measured by letting the engine write its output to a
 * PCM file.
 */
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "TAudioTestFixture.h"
#include "audio/TAudioEngineUnit.h"
#include "audio/TAudioFileStreamUnit.h"
#include "audio/TRadioStreamThreadUnit.h"
#include "core/LumetraMessages.h"

namespace {

using namespace std::chrono_literals;

class TAudioFileStreamTest : public TAudioTestFixture
{
protected:
    void SetUp() override
    {
        TAudioTestFixture::SetUp();
        ASSERT_TRUE(MakeMp3(QStringLiteral("short.mp3"), 0.5));
        FFile = FServer->Root() + QStringLiteral("/streams/short.mp3");
    }

    // Returns the index of the first event whose whole text equals Text, or -1; unlike CountEvents
    // it does not match prefixes.
    int IndexOf(const QString& Text) const
    {
        for (std::size_t i = 0; i < FEvents.size(); ++i) {
            if (FEvents[i].Text == Text)
                return static_cast<int>(i);
        }
        return -1;
    }

    QString FFile;
};

TEST_F(TAudioFileStreamTest, AFileThatPlaysToItsEndFinishesAndStaysOpenUntilStopped)
{
    TAudioFileStream::Stop();
    EXPECT_TRUE(FEvents.empty());
    TAudioFileStream::Play(FFile);
    // This is checked without waiting, so fePlaying has already been received when Play returns.
    EXPECT_EQ(FileEvents(), QStringList{QStringLiteral("fePlaying ") + FFile});
    ASSERT_TRUE(WaitForEvent(QStringLiteral("feFinished"), 1, 5s));
    // After the end the channel stays open and only Stop releases it; the second Stop adds no
    // second feStopped.
    EXPECT_NE(TAudioFileStream::Channel(), 0u);
    TAudioFileStream::Stop();
    TAudioFileStream::Stop();
    EXPECT_EQ(FileEvents(), (QStringList{QStringLiteral("fePlaying ") + FFile, "feFinished", "feStopped"}));
    EXPECT_EQ(TAudioFileStream::Channel(), 0u);
}

TEST_F(TAudioFileStreamTest, AFileThatCannotBeOpenedIsReportedAsPlayingAndFinished)
{
    const QString missing = FServer->Root() + QStringLiteral("/missing.mp3");
    TAudioFileStream::Play(missing);
    EXPECT_EQ(FileEvents(), (QStringList{QStringLiteral("fePlaying ") + missing, "feFinished"}));
    EXPECT_EQ(TAudioFileStream::Channel(), 0u);
}

TEST_F(TAudioFileStreamTest, PlayingAFileStopsTheStationAndPlayingAStationStopsTheFile)
{
    TRadioStreamThread::Play(StreamURL(QStringLiteral("short.mp3")), false);
    ASSERT_TRUE(WaitForEvent(QStringLiteral("rePlaying")));
    TAudioFileStream::Play(FFile);
    // Playing the file first stops the station, so its reStopped must come before the file's
    // fePlaying.
    EXPECT_GE(IndexOf(QStringLiteral("reStopped 0")), 0);
    EXPECT_LT(IndexOf(QStringLiteral("reStopped 0")), IndexOf(QStringLiteral("fePlaying ") + FFile));
    EXPECT_EQ(TRadioStreamThread::Channel(), 0u);

    TRadioStreamThread::Play(StreamURL(QStringLiteral("short.mp3")), false);
    EXPECT_GE(IndexOf(QStringLiteral("feStopped")), 0);
    EXPECT_EQ(TAudioFileStream::Channel(), 0u);
}

// The engine plays into a file (16-bit stereo PCM, complete once the object is gone) while the object
// lives; then into the output of the environment again.
class TFileOutputEngine
{
public:
    explicit TFileOutputEngine(const QString& Path) : FPrevious(qgetenv("KOLVENA_AUDIO_OUTPUT"))
    {
        FinalizeAudioEngine();
        qputenv("KOLVENA_AUDIO_OUTPUT", "file:" + Path.toUtf8());
        InitializeAudioEngine();
    }
    // The file is stopped before the engine is finalized, so the PCM output is complete once the
    // object is gone. The engine is then started again on the saved output.
    ~TFileOutputEngine()
    {
        TAudioFileStream::Stop();
        FinalizeAudioEngine();
        qputenv("KOLVENA_AUDIO_OUTPUT", FPrevious);
        InitializeAudioEngine();
    }
    TFileOutputEngine(const TFileOutputEngine&) = delete;
    TFileOutputEngine& operator=(const TFileOutputEngine&) = delete;

private:
    QByteArray FPrevious;
};

// Reads the PCM as little-endian 16-bit samples and returns the largest magnitude, ignoring a
// trailing odd byte. For example, bytes 0x00 0x80 give -32768, counted as 32768.
int PeakSample(const QByteArray& Pcm)
{
    int peak = 0;
    for (qsizetype i = 0; i + 1 < Pcm.size(); i += 2) {
        const auto sample = static_cast<std::int16_t>(static_cast<std::uint8_t>(Pcm[i]) |
                                                      (static_cast<std::uint8_t>(Pcm[i + 1]) << 8));
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
    }
    return peak;
}

TEST_F(TAudioFileStreamTest, ALevelSetWhileNoFileIsOpenAppliesToTheNextFile)
{
    const double levels[] = {1.0, 0.25};
    std::vector<int> peaks;
    for (const double level : levels) {
        SCOPED_TRACE(level);
        // The list is cleared so the wait below counts only this run's feFinished.
        FEvents.clear();
        const QString output = FEnvironment->Root() + QStringLiteral("/output-%1.pcm").arg(level);
        {
            // The engine lives only inside the braces, so the output file is finalized before it
            // is read.
            const TFileOutputEngine engine(output);
            TAudioFileStream::SetVolume(level);
            TAudioFileStream::Play(FFile);
            ASSERT_TRUE(WaitForEvent(QStringLiteral("feFinished"), 1, 5s));
        }
        QFile file(output);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        peaks.push_back(PeakSample(file.readAll()));
    }
    // The full-level peak must be clearly above silence for the ratio to mean anything. A quarter
    // level then gives about a quarter of that peak, for example 2000 against 8000.
    ASSERT_GT(peaks[0], 1000);
    EXPECT_NEAR(static_cast<double>(peaks[1]) / peaks[0], 0.25, 0.03);
}

} // namespace
