/*
 * Checks TEncoder, which runs a command and writes the fed float frames to its standard input as a
 * 16-bit stereo WAVE stream. Start runs the command at once. StartDeferred instead spools the
 * stream into a file in the given folder, and hands it over when Run is called or the spool passes
 * its limit. Stop is expected to return true after a command that ran and took all the input, and
 * false for a deferred command that never ran. A missing command or spool folder makes starting
 * fail, and a command that exits early must neither block nor end the feeding process.
 */
#include <sys/stat.h>

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/audioengine/TAudioTypes.h"
#include "platform/audioengine/encode/TEncoder.h"
#include "support/TTestFiles.h"

namespace {

// Makes Seconds of a 440 Hz sine at half scale, with the same value in both channels of each
// frame.
std::vector<float> Tone(double Seconds)
{
    const auto frames = static_cast<std::size_t>(Seconds * EngineSampleRate);
    std::vector<float> samples(frames * EngineChannels);
    for (std::size_t i = 0; i < frames; ++i) {
        const auto value =
            static_cast<float>(0.5 * std::sin(2 * M_PI * 440.0 * static_cast<double>(i) / EngineSampleRate));
        samples[2 * i] = value;
        samples[2 * i + 1] = value;
    }
    return samples;
}

} // namespace

TEST(TEncoder, WritesTheWholeWaveStreamToTheCommand)
{
    QTemporaryDir folder;
    const QString output = folder.filePath("copy.wav");
    // cat copies the standard input byte for byte: the header and every fed sample arrive.
    auto encoder = TEncoder::Start({"sh", "-c", "cat > \"$0\"", output.toStdString()});
    ASSERT_TRUE(encoder);
    const std::vector<float> samples = {1.0f, -1.0f, 2.0f, -0.5f};
    encoder->Feed(samples.data(), 2);
    EXPECT_TRUE(encoder->Stop());
    QFile file(output);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // 44 header bytes, plus 2 frames times 2 channels times 2 bytes.
    ASSERT_EQ(bytes.size(), 44 + 8);
    EXPECT_TRUE(bytes.startsWith("RIFF"));
    EXPECT_EQ(bytes.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(bytes.mid(22, 2), QByteArray::fromHex("0200"));     // stereo
    EXPECT_EQ(bytes.mid(24, 4), QByteArray::fromHex("44ac0000")); // 44100 Hz
    EXPECT_EQ(bytes.mid(34, 2), QByteArray::fromHex("1000"));     // 16 bits
    EXPECT_EQ(bytes.mid(36, 4), "data");
    EXPECT_EQ(bytes.mid(44), QByteArray::fromHex("ff7f0180ff7f00c0")); // 2.0 is clipped to full scale
}

TEST(TEncoder, LameMakesAnMp3OfTheFedSound)
{
    QTemporaryDir folder;
    const QString output = folder.filePath("encoded_buffer.tmp");
    auto encoder = TEncoder::Start({"lame", "--alt-preset", "standard", "-", output.toStdString()});
    ASSERT_TRUE(encoder);
    const std::vector<float> samples = Tone(1.0);
    // Feeds blocks of 1764 frames. Since 25 times 1764 is 44100, the last block ends exactly at
    // the end of the one-second tone.
    for (std::size_t done = 0; done < samples.size() / 2; done += 1764) {
        encoder->Feed(samples.data() + done * 2, 1764);
    }
    EXPECT_TRUE(encoder->Stop());
    QFile file(output);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray mp3 = file.read(4);
    EXPECT_GT(file.size(), 4000);
    // An MP3 starts either with an ID3 tag or with a frame whose first byte is 0xFF.
    EXPECT_TRUE(mp3.startsWith("ID3") || (static_cast<unsigned char>(mp3[0]) == 0xFF));

    // Deferred until half of the sound was fed, LAME makes the very same file.
    const QString deferredOutput = folder.filePath("deferred.mp3");
    auto deferred = TEncoder::StartDeferred({"lame", "--alt-preset", "standard", "-", deferredOutput.toStdString()},
                                            folder.path().toStdString());
    ASSERT_TRUE(deferred);
    for (std::size_t done = 0; done < samples.size() / 2; done += 1764) {
        // Integer division rounds half a second down to a block boundary: 22050 / 1764 is 12, and
        // 12 times 1764 is 21168. So Run comes just before the thirteenth block.
        if (done == 22050 / 1764 * 1764) {
            EXPECT_TRUE(deferred->Run());
        }
        deferred->Feed(samples.data() + done * 2, 1764);
    }
    EXPECT_TRUE(deferred->Stop());
    // Identical files show that the spooled first half reached the command whole and in order,
    // ahead of the frames fed live.
    EXPECT_EQ(ReadTestFile(deferredOutput), ReadTestFile(output));
}

TEST(TEncoder, MissingCommandFailsToStartAndDeadCommandDoesNotHurt)
{
    // An unknown program and an empty argument list both give no encoder.
    EXPECT_FALSE(TEncoder::Start({"kolvena-no-such-encoder"}));
    EXPECT_FALSE(TEncoder::Start({}));
    // A command that ends at once: feeding it afterwards must neither block nor end this process.
    auto encoder = TEncoder::Start({"true"});
    ASSERT_TRUE(encoder);
    const std::vector<float> samples = Tone(2.0);
    for (int i = 0; i < 5; ++i) {
        // Ten seconds of sound in all go to a command that has already exited. The test only
        // requires these calls and Stop to return, so Stop's result is not checked.
        encoder->Feed(samples.data(), samples.size() / 2);
    }
    encoder->Stop();
    SUCCEED();
}

// A deferred encoder keeps the sound until the command is wanted: Run, or a spool past its limit.
TEST(TEncoder, DeferredCommandGetsEverySpooledSampleOnlyWhenItRuns)
{
    QTemporaryDir folder;
    const std::vector<float> samples = {0.5f, -0.5f, 0.25f, -0.25f};
    const QByteArray fed = QByteArray::fromHex("004000c0002000e0");
    const struct
    {
        const char* Name;
        bool Run;
        std::uint64_t SpoolLimit;
        bool Output; // the command ran and its output holds every sample
    } cases[] = {
        {"run after feeding", true, TEncoder::DefaultSpoolLimit, true},
        {"never run", false, TEncoder::DefaultSpoolLimit, false},
        {"spool past its limit", false, 16, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString output = folder.filePath(QString::fromLatin1(c.Name));
        auto encoder = TEncoder::StartDeferred({"sh", "-c", "cat > \"$0\"", output.toStdString()},
                                               folder.path().toStdString(), c.SpoolLimit);
        ASSERT_TRUE(encoder);
        for (int i = 0; i < 4; ++i) {
            encoder->Feed(samples.data(), 2);
        }
        if (c.Run) {
            // Before Run the command has not started, so cat has not yet created the file.
            EXPECT_FALSE(QFile::exists(output));
            EXPECT_TRUE(encoder->Run());
            encoder->Feed(samples.data(), 2);
        }
        EXPECT_EQ(encoder->Stop(), c.Output);
        QFile file(output);
        EXPECT_EQ(file.exists(), c.Output);
        if (c.Output) {
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            EXPECT_TRUE(bytes.startsWith("RIFF"));
            // The run case feeds once more after Run, so its data holds five copies of the fed
            // bytes. The spool-limit case holds only the four copies fed before Stop.
            EXPECT_EQ(bytes.mid(44), fed.repeated(c.Run ? 5 : 4));
        }
    }
    // The spool is never left in the folder.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).filter("encoder-"), QStringList());
    // Both an unknown command and a spool folder that does not exist make StartDeferred fail.
    EXPECT_FALSE(TEncoder::StartDeferred({"kolvena-no-such-encoder"}, folder.path().toStdString()));
    EXPECT_FALSE(TEncoder::StartDeferred({"cat"}, folder.filePath("missing").toStdString()));
}
