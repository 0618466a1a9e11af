/*
 * Checks the audio outputs that CreateAudioOutput builds from a name. It tests which names give an
 * output, and that the file output writes 16-bit little-endian PCM as soon as Write is called. It
 * also tests that a file in a missing folder fails at Open, and that the paced null output takes
 * about as long as the sound it is given. Each output is opened before it is written to.
 */
#include <chrono>
#include <vector>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/audioengine/TAudioTypes.h"
#include "platform/audioengine/output/TAudioOutput.h"

TEST(TAudioOutput, CreatesOutputsByName)
{
    QTemporaryDir folder;
    EXPECT_TRUE(CreateAudioOutput("null"));
    EXPECT_TRUE(CreateAudioOutput("null-unpaced"));
    EXPECT_TRUE(CreateAudioOutput("default"));
    EXPECT_TRUE(CreateAudioOutput(("file:" + folder.filePath("out.pcm")).toStdString()));
    // Only exact names match: an empty path after the file prefix, a near miss, a different case
    // and an unlisted name all give no output.
    for (const char* unknown : {"", "file:", "nul", "File:/tmp/x", "pulse"}) {
        EXPECT_FALSE(CreateAudioOutput(unknown)) << unknown;
    }
}

TEST(TAudioOutput, FileOutputWritesLittleEndianSixteenBitAsItPlays)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("out.pcm");
    const auto output = CreateAudioOutput(("file:" + path).toStdString());
    ASSERT_TRUE(output->Open());
    const std::vector<float> samples = {1.0f, -1.0f, 0.5f, 0.0f};
    // A count of 2 means two stereo frames, so all four samples go out as eight bytes. The file is
    // read back while the output is still open, so those bytes must already be written.
    output->Write(samples.data(), 2);
    const QByteArray written = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    EXPECT_EQ(written, QByteArray::fromHex("ff7f018000400000"));
}

TEST(TAudioOutput, FileOutputInAMissingFolderFailsToOpen)
{
    QTemporaryDir folder;
    const auto output = CreateAudioOutput(("file:" + folder.filePath("no/such/out.pcm")).toStdString());
    EXPECT_FALSE(output->Open());
}

TEST(TAudioOutput, NullOutputKeepsThePaceOfRealTime)
{
    const auto output = CreateAudioOutput("null");
    ASSERT_TRUE(output->Open());
    // One block is a tenth of a second of frames, with EngineChannels samples per frame.
    const std::vector<float> block(EngineSampleRate / 10 * EngineChannels);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i) {
        output->Write(block.data(), EngineSampleRate / 10);
    }
    // Five tenths of a second were written; the last one may still be playing when Write returns.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(380));
}
