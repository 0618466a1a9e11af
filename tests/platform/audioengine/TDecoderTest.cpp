/*
 * Tests TDecoder on tones that TTestAudio::MakeTone writes in several codecs and containers,
 * opened either from a path or through a read callback. DecodeAll drains DecodeNext and reports
 * the frame count and RMS, which the tests compare with the tone's length and amplitude.
 * TMemoryReader plays a byte array as a stream, optionally repeated, and records how far the
 * decoder has read; this lets tests bound header reading and memory growth. Further tests cover
 * probing an unnamed format, refusing non-audio input, seeking, and comment changes across the
 * links of a chained Ogg stream.
 */
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "TTestAudio.h"
#include "platform/audioengine/TAudioTypes.h"
#include "platform/audioengine/decode/TDecoder.h"
#include "support/TTestFiles.h"

namespace {

// One format under test: the file name handed to MakeTone, its encoder options, the channel type
// the decoder must report, and the stream format name. The stream format is null when the case is
// only opened from a file.
struct TFormatCase
{
    const char* FName;
    QStringList FOptions;
    std::uint32_t FChannelType;
    const char* FStreamFormat; // FFmpeg input format when read as a stream
};

// The m4a and wav cases have no stream format, so the stream test skips them; wav is expected to
// report TChannelType::Unknown.
const std::vector<TFormatCase> FormatCases = {
    {"tone.mp3", {"-c:a", "libmp3lame", "-b:a", "128k"}, TChannelType::Mp3, "mp3"},
    {"tone.aac", {"-c:a", "aac", "-f", "adts"}, TChannelType::Aac, "aac"},
    {"tone.m4a", {"-c:a", "aac"}, TChannelType::Mp4, nullptr},
    {"tone.ogg", {"-c:a", "libvorbis"}, TChannelType::Ogg, "ogg"},
    {"tone.opus", {"-c:a", "libopus"}, TChannelType::Opus, "ogg"},
    {"tone.wma", {"-c:a", "wmav2"}, TChannelType::Wma, "asf"},
    {"tone.asf", {"-c:a", "libmp3lame", "-f", "asf"}, TChannelType::WmaMp3, "asf"},
    {"tone.wav", {"-c:a", "pcm_s16le"}, TChannelType::Unknown, nullptr},
};

struct TDecoded
{
    std::size_t FFrames = 0;
    double FRms = 0;
};

// Calls DecodeNext until it returns false, passing the same vector each time without clearing it.
// Frames are the sample count divided by EngineChannels, and the RMS runs over every sample, or is
// 0 when none came.
TDecoded DecodeAll(TDecoder& Decoder)
{
    std::vector<float> samples;
    while (Decoder.DecodeNext(samples)) {
    }
    TDecoded decoded;
    decoded.FFrames = samples.size() / EngineChannels;
    double sum = 0;
    for (const float sample : samples) {
        sum += static_cast<double>(sample) * sample;
    }
    // A sine of peak A has an RMS of A divided by the square root of 2; the format test compares
    // against this.
    decoded.FRms = samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(samples.size()));
    return decoded;
}

// Serves FData to a decoder's read callback as one stream. FPosition counts bytes handed out over
// all passes, so the stream ends at FData.size() times FPasses.
class TMemoryReader
{
public:
    // Reads Data Passes times over, as one stream.
    explicit TMemoryReader(QByteArray Data, int Passes = 1) : FData(std::move(Data)), FPasses(Passes) {}

    TDecoder::TReadProc Proc()
    {
        // The lambda captures this, so the reader must outlive any decoder that calls it. Each
        // call copies at most to the end of the current pass. For example, with 10 bytes of data,
        // position 8 and size 5, it returns 2, and the next call starts the second pass at offset
        // 0. Empty data returns 0 at the first check, before the modulo is reached.
        return [this](std::uint8_t* buffer, int size) {
            if (FPosition >= FData.size() * FPasses)
                return 0;
            const qsizetype at = FPosition % FData.size();
            const int count = std::min<int>(size, static_cast<int>(FData.size() - at));
            std::memcpy(buffer, FData.constData() + at, static_cast<std::size_t>(count));
            FPosition += count;
            return count;
        };
    }
    qsizetype Position() const { return FPosition; }

private:
    QByteArray FData;
    int FPasses;
    qsizetype FPosition = 0;
};

class TDecoderTest : public ::testing::Test
{
protected:
    QTemporaryDir FFolder;
};

} // namespace

TEST_F(TDecoderTest, DecodesEveryFormatFromFilesWithItsTypeAndLength)
{
    for (const TFormatCase& format : FormatCases) {
        SCOPED_TRACE(format.FName);
        // Each format is written as a two-second tone in the fixture's temporary folder; an empty
        // path means MakeTone failed.
        const QString path = TTestAudio::MakeTone(FFolder.path(), format.FName, 2.0, format.FOptions);
        ASSERT_FALSE(path.isEmpty());
        const auto decoder = TDecoder::OpenFile(path.toStdString());
        ASSERT_TRUE(decoder);
        EXPECT_EQ(decoder->ChannelType(), format.FChannelType);
        // Duration is optional, so the test first requires a value and then checks it is within a
        // tenth of a second of 2.
        ASSERT_TRUE(decoder->Duration());
        EXPECT_NEAR(*decoder->Duration(), 2.0, 0.1);
        EXPECT_EQ(decoder->FileSize(), static_cast<std::uint64_t>(QFile(path).size()));
        const TDecoded decoded = DecodeAll(*decoder);
        // Frames come out at the engine rate, so 2 s is 2 times EngineSampleRate frames, with a
        // tenth of a second of slack.
        EXPECT_NEAR(static_cast<double>(decoded.FFrames), 2.0 * EngineSampleRate, 0.1 * EngineSampleRate);
        EXPECT_NEAR(decoded.FRms, 0.125 / std::sqrt(2.0), 0.02); // the tone's amplitude is 1/8
    }
}

TEST_F(TDecoderTest, DecodesStreamsReadingOnlyTheHeaderBeforeItReturns)
{
    for (const TFormatCase& format : FormatCases) {
        if (!format.FStreamFormat) {
            continue;
        }
        SCOPED_TRACE(format.FName);
        const QString path = TTestAudio::MakeTone(FFolder.path(), format.FName, 2.0, format.FOptions);
        TMemoryReader reader(ReadTestFile(path));
        const auto decoder = TDecoder::OpenStream(reader.Proc(), format.FStreamFormat);
        ASSERT_TRUE(decoder);
        // Opening must return after at most 16 KiB has been read, long before the two-second body
        // has been consumed.
        EXPECT_LE(reader.Position(), 16 * 1024);
        EXPECT_EQ(decoder->ChannelType(), format.FChannelType);
        EXPECT_NEAR(static_cast<double>(DecodeAll(*decoder).FFrames), 2.0 * EngineSampleRate,
                    0.1 * EngineSampleRate);
    }
}

TEST_F(TDecoderTest, ALongStreamDecodesInFlatMemory)
{
    // Ten minutes of stream: 30 s of MP3, read twenty times over as one endless stream.
    const QString path = TTestAudio::MakeTone(
        FFolder.path(), "long.mp3", 30.0,
        {"-c:a", "libmp3lame", "-b:a", "32k", "-id3v2_version", "0", "-write_xing", "0"});
    const QByteArray file = ReadTestFile(path);
    ASSERT_FALSE(file.isEmpty());
    constexpr int Passes = 20;
    TMemoryReader reader(file, Passes);
    const auto decoder = TDecoder::OpenStream(reader.Proc(), "mp3");
    ASSERT_TRUE(decoder);
    std::vector<float> samples;
    // Decodes and discards blocks until the reader has handed out Bytes in total, or until the
    // decoder stops.
    const auto decodeUntil = [&](qsizetype Bytes) {
        while (reader.Position() < Bytes && decoder->DecodeNext(samples))
            samples.clear();
    };
    // Large blocks are mapped on their own and counted apart.
    const auto allocated = [] { return mallinfo2().uordblks + mallinfo2().hblkhd; };
    // Memory is sampled after two passes, so that buffers that grow at startup have settled. The
    // remaining eighteen passes may then add less than 64 KiB.
    decodeUntil(file.size() * 2);
    const std::size_t settled = allocated();
    decodeUntil(file.size() * Passes);
    EXPECT_LT(allocated(), settled + 64 * 1024); // no seek entry per frame
}

TEST_F(TDecoderTest, ProbesAStreamOfUnknownFormat)
{
    const QString path = TTestAudio::MakeTone(FFolder.path(), "tone.mp3", 1.0, FormatCases[0].FOptions);
    TMemoryReader reader(ReadTestFile(path));
    // An empty format name makes OpenStream work out the format from the bytes themselves.
    const auto decoder = TDecoder::OpenStream(reader.Proc(), "");
    ASSERT_TRUE(decoder);
    EXPECT_EQ(decoder->ChannelType(), TChannelType::Mp3);
    EXPECT_GT(DecodeAll(*decoder).FFrames, 0u);
}

TEST_F(TDecoderTest, RefusesWhatIsNotAudio)
{
    const QString garbage = FFolder.filePath("garbage.mp3");
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray bytes(64 * 1024, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>((i * 7919) % 251);
    }
    file.write(bytes);
    file.close();
    // Neither a file of non-audio bytes nor a file that does not exist gives a decoder.
    EXPECT_FALSE(TDecoder::OpenFile(garbage.toStdString()));
    EXPECT_FALSE(TDecoder::OpenFile(FFolder.filePath("missing.mp3").toStdString()));
    TMemoryReader reader(QByteArray("<html>not a stream</html>"));
    // A short HTML text offered as a stream with no format name also gives no decoder.
    EXPECT_FALSE(TDecoder::OpenStream(reader.Proc(), ""));
}

TEST_F(TDecoderTest, SeekGoesOnFromTheNewPosition)
{
    const QString path = TTestAudio::MakeTone(FFolder.path(), "tone.mp3", 3.0, FormatCases[0].FOptions);
    const auto decoder = TDecoder::OpenFile(path.toStdString());
    ASSERT_TRUE(decoder);
    std::vector<float> samples;
    // One block is decoded first, so the seek happens mid-decode. After seeking to 2 s in a 3 s
    // tone, about one second of frames remains.
    ASSERT_TRUE(decoder->DecodeNext(samples));
    ASSERT_TRUE(decoder->Seek(2.0));
    EXPECT_NEAR(static_cast<double>(DecodeAll(*decoder).FFrames), 1.0 * EngineSampleRate,
                0.1 * EngineSampleRate);
}

TEST_F(TDecoderTest, ReadsCommentsAndNoticesTheNextLinkOfAChainedOggStream)
{
    const QStringList vorbis{"-c:a", "libvorbis"};
    const QString first =
        TTestAudio::MakeTone(FFolder.path(), "a.ogg", 1.0,
                             vorbis + QStringList{"-metadata", "ARTIST=One", "-metadata", "TITLE=First"});
    const QString second =
        TTestAudio::MakeTone(FFolder.path(), "b.ogg", 1.0,
                             vorbis + QStringList{"-metadata", "ARTIST=Two", "-metadata", "TITLE=Second"});
    // Two Ogg files back to back form a chained stream. The first link's comments must be known at
    // open; the second link's arrive only while decoding.
    TMemoryReader reader(ReadTestFile(first) + ReadTestFile(second));
    const auto decoder = TDecoder::OpenStream(reader.Proc(), "ogg");
    ASSERT_TRUE(decoder);
    const auto hasComment = [&](const std::string& item) {
        const auto comments = decoder->Comments();
        return std::find(comments.begin(), comments.end(), item) != comments.end();
    };
    EXPECT_TRUE(hasComment("ARTIST=One"));
    EXPECT_TRUE(hasComment("TITLE=First"));
    std::vector<float> samples;
    int changes = 0;
    while (decoder->DecodeNext(samples)) {
        // TakeCommentsChanged must report the change once and then reset, so exactly one true is
        // counted over the whole decode.
        changes += decoder->TakeCommentsChanged() ? 1 : 0;
    }
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(hasComment("TITLE=Second"));
    // samples is never cleared in this loop, so it holds both one-second links.
    EXPECT_NEAR(static_cast<double>(samples.size() / EngineChannels), 2.0 * EngineSampleRate,
                0.1 * EngineSampleRate);
}
