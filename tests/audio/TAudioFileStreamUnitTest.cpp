#include <gtest/gtest.h>

#include "TAudioTestFixture.h"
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
    EXPECT_EQ(FileEvents(), QStringList{QStringLiteral("fePlaying ") + FFile});
    ASSERT_TRUE(WaitForEvent(QStringLiteral("feFinished"), 1, 5s));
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
    EXPECT_GE(IndexOf(QStringLiteral("reStopped 0")), 0);
    EXPECT_LT(IndexOf(QStringLiteral("reStopped 0")), IndexOf(QStringLiteral("fePlaying ") + FFile));
    EXPECT_EQ(TRadioStreamThread::Channel(), 0u);

    TRadioStreamThread::Play(StreamURL(QStringLiteral("short.mp3")), false);
    EXPECT_GE(IndexOf(QStringLiteral("feStopped")), 0);
    EXPECT_EQ(TAudioFileStream::Channel(), 0u);
}

} // namespace
