/*
 * Drives TAudioEngine through "null" and "file:" outputs, with tones written by TTestAudio through
 * ffmpeg into a temporary folder. A "file:" output leaves raw interleaved 16-bit samples that the
 * tests read back. Sync procedures run on the engine's own thread. TSyncRecorder stores each call
 * under a mutex, and the test thread waits on a condition variable with a time limit, so no test
 * hangs when an expected sync never comes. The tests cover Init and Free, stream info, failure on
 * unknown handles, play/stop/free with their syncs, Ogg tags, the volume effect and the external
 * encoder.
 */
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "TTestAudio.h"
#include "platform/audioengine/TAudioEngine.h"

namespace {

using namespace std::chrono_literals;

// ffmpeg options: MP3 through libmp3lame at 128 kbit/s.
const QStringList Mp3Options{"-c:a", "libmp3lame", "-b:a", "128k"};

// Collects sync calls made on the engine's sync thread; waits for them with a bound.
class TSyncRecorder
{
public:
    TSyncProc Proc()
    {
        // The procedure captures this, so the recorder must stay alive as long as its syncs can
        // run.
        return [this](TAudioHandle, TAudioHandle, std::uint32_t data) {
            std::lock_guard lock(FLock);
            FData.push_back(data);
            FThreads.push_back(std::this_thread::get_id());
            // Notifies while still holding the lock, so a waiter wakes only after the new entry is
            // stored.
            FCalled.notify_all();
        };
    }
    bool WaitFor(std::size_t Count, std::chrono::milliseconds Limit)
    {
        std::unique_lock lock(FLock);
        // The predicate guards against spurious wakeups. The result is false when Limit passes
        // before Count calls have arrived.
        return FCalled.wait_for(lock, Limit, [&] { return FData.size() >= Count; });
    }
    std::vector<std::uint32_t> Data()
    {
        std::lock_guard lock(FLock);
        // Returns a copy, so the caller can read it after the lock is released.
        return FData;
    }
    std::vector<std::thread::id> Threads()
    {
        std::lock_guard lock(FLock);
        return FThreads;
    }

private:
    std::mutex FLock;
    std::condition_variable FCalled;
    std::vector<std::uint32_t> FData;
    std::vector<std::thread::id> FThreads;
};

class TAudioEngineTest : public ::testing::Test
{
protected:
    QString Tone(const QString& Name, double Seconds, const QStringList& Options = Mp3Options)
    {
        return TTestAudio::MakeTone(FFolder.path(), Name, Seconds, Options);
    }

    // Members are destroyed in reverse order, so FEngine is torn down before the temporary folder
    // and its files are removed.
    QTemporaryDir FFolder;
    TAudioEngine FEngine;
};

} // namespace

TEST_F(TAudioEngineTest, InitOpensOnlyKnownUsableOutputsOnce)
{
    // Init refuses an unknown output name and a file output whose folder does not exist, and both
    // failures leave the engine uninitialized.
    EXPECT_FALSE(FEngine.Init("nothing"));
    EXPECT_FALSE(FEngine.Init(("file:" + FFolder.filePath("missing/out.pcm")).toStdString()));
    EXPECT_FALSE(FEngine.IsInitialized());
    // No stream can be created before Init succeeds.
    EXPECT_EQ(FEngine.CreateFileStream(Tone("a.mp3", 0.5)), 0u);
    ASSERT_TRUE(FEngine.Init("null"));
    // A second Init on an initialized engine fails. Only after Free does Init succeed again.
    EXPECT_FALSE(FEngine.Init("null"));
    EXPECT_NE(FEngine.CreateFileStream(Tone("a.mp3", 0.5)), 0u);
    FEngine.Free();
    EXPECT_FALSE(FEngine.IsInitialized());
    EXPECT_TRUE(FEngine.Init("null"));
}

TEST_F(TAudioEngineTest, FileStreamReportsTypeLengthAndFilePositions)
{
    ASSERT_TRUE(FEngine.Init("null"));
    const QString path = Tone("tone.mp3", 2.0);
    const TAudioHandle stream = FEngine.CreateFileStream(path);
    ASSERT_NE(stream, 0u);
    const auto info = FEngine.GetChannelInfo(stream);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->FChannelType, TChannelType::Mp3);
    EXPECT_EQ(info->FFrequency, 44100);
    EXPECT_EQ(info->FChannels, 1);
    const std::uint64_t length = FEngine.GetLength(stream);
    // The decoded length is a whole number of frames.
    EXPECT_EQ(length % EngineBytesPerFrame, 0u);
    EXPECT_NEAR(FEngine.BytesToSeconds(stream, length), 2.0, 0.1);
    // 352800 is 44100 frames of 8 bytes each, although the file is mono.
    EXPECT_EQ(FEngine.SecondsToBytes(stream, 1.0), 352800u);
    const auto size = static_cast<std::uint64_t>(QFile(path).size());
    // For a local file, both End and Download report the full file size on disk, and Current never
    // passes it.
    EXPECT_EQ(FEngine.GetFilePosition(stream, TFilePosition::End), size);
    EXPECT_EQ(FEngine.GetFilePosition(stream, TFilePosition::Download), size);
    EXPECT_LE(FEngine.GetFilePosition(stream, TFilePosition::Current), size);
    EXPECT_FALSE(FEngine.GetTags(stream, TTagKind::Http));
    EXPECT_FALSE(FEngine.GetTags(stream, TTagKind::Meta));
}

TEST_F(TAudioEngineTest, UnknownHandlesAndUnreadableFilesFail)
{
    ASSERT_TRUE(FEngine.Init("null"));
    QFile text(FFolder.filePath("notes.mp3"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("just some text, not audio\n");
    text.close();
    EXPECT_EQ(FEngine.CreateFileStream(text.fileName()), 0u);
    EXPECT_EQ(FEngine.CreateFileStream(FFolder.filePath("missing.mp3")), 0u);
    EXPECT_EQ(FEngine.CreateFileStream(QString()), 0u);
    // A handle this engine never returned. Every call on it must fail in its own way: 0, false, an
    // empty optional, AudioPositionError or a negative number of seconds.
    const TAudioHandle unknown = 12345;
    EXPECT_FALSE(FEngine.GetChannelInfo(unknown));
    EXPECT_EQ(FEngine.GetFilePosition(unknown, TFilePosition::End), AudioPositionError);
    EXPECT_EQ(FEngine.GetLength(unknown), AudioPositionError);
    EXPECT_LT(FEngine.BytesToSeconds(unknown, 0), 0.0);
    EXPECT_FALSE(FEngine.Play(unknown, false));
    EXPECT_FALSE(FEngine.FreeStream(unknown));
    EXPECT_EQ(FEngine.SetSync(unknown, TSyncKind::End, [](TAudioHandle, TAudioHandle, std::uint32_t) {}), 0u);
    EXPECT_EQ(FEngine.AddVolumeEffect(unknown, 1), 0u);
    EXPECT_FALSE(FEngine.SetEffectParameters(unknown, {}));
}

TEST_F(TAudioEngineTest, EndSyncRunsOnceOnTheSyncThreadWhenTheFileIsPlayed)
{
    ASSERT_TRUE(FEngine.Init("null"));
    const TAudioHandle stream = FEngine.CreateFileStream(Tone("tone.mp3", 1.0));
    TSyncRecorder ends;
    ASSERT_NE(FEngine.SetSync(stream, TSyncKind::End, ends.Proc()), 0u);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(FEngine.Play(stream, false));
    EXPECT_EQ(FEngine.GetActivity(stream), TChannelActivity::Playing);
    ASSERT_TRUE(ends.WaitFor(1, 15s));
    // Played at the pace of real time; the output holds at most two blocks (0.2 s) when the end is taken.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 750ms);
    // Waits a further 200 ms to show that the end sync does not run a second time.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(ends.Data().size(), 1u);
    // The sync ran on a thread other than the test's.
    EXPECT_NE(ends.Threads().front(), std::this_thread::get_id());
    EXPECT_EQ(FEngine.GetActivity(stream), TChannelActivity::Stopped);
}

TEST_F(TAudioEngineTest, SetPositionSeeksTowardsTheEnd)
{
    ASSERT_TRUE(FEngine.Init("null"));
    const TAudioHandle stream = FEngine.CreateFileStream(Tone("tone.mp3", 4.0));
    TSyncRecorder ends;
    FEngine.SetSync(stream, TSyncKind::End, ends.Proc());
    // Seeks to 3.5 s of a 4 s tone, so only half a second is left to play before the end.
    ASSERT_TRUE(FEngine.SetPosition(stream, FEngine.SecondsToBytes(stream, 3.5)));
    ASSERT_TRUE(FEngine.Play(stream, false));
    EXPECT_TRUE(ends.WaitFor(1, 10s));
}

TEST_F(TAudioEngineTest, FreeingAPlayingStreamEndsItAtOnceWithoutItsSyncs)
{
    ASSERT_TRUE(FEngine.Init("null"));
    // Long enough that no busy machine lets it end between the two calls.
    const TAudioHandle stream = FEngine.CreateFileStream(Tone("tone.mp3", 3.0));
    TSyncRecorder ends;
    FEngine.SetSync(stream, TSyncKind::End, ends.Proc());
    ASSERT_TRUE(FEngine.Play(stream, false));
    EXPECT_TRUE(FEngine.FreeStream(stream));
    // Once freed, the handle is unknown to every call.
    EXPECT_FALSE(FEngine.GetChannelInfo(stream));
    EXPECT_FALSE(FEngine.Play(stream, false));
    EXPECT_FALSE(ends.WaitFor(1, 1500ms));
}

TEST_F(TAudioEngineTest, ASyncProcedureMayFreeItsOwnStream)
{
    ASSERT_TRUE(FEngine.Init("null"));
    const TAudioHandle stream = FEngine.CreateFileStream(Tone("tone.mp3", 0.3));
    std::mutex lock;
    std::condition_variable done;
    bool freed = false;
    // The procedure frees its own channel from inside the sync thread. The test passes only if
    // this returns true and the engine does not lock up doing it.
    FEngine.SetSync(stream, TSyncKind::End, [&](TAudioHandle, TAudioHandle channel, std::uint32_t) {
        const bool result = FEngine.FreeStream(channel);
        std::lock_guard guard(lock);
        freed = result;
        done.notify_all();
    });
    ASSERT_TRUE(FEngine.Play(stream, false));
    std::unique_lock guard(lock);
    // freed becomes true only when FreeStream succeeded, so a false result and a timeout both fail
    // here.
    EXPECT_TRUE(done.wait_for(guard, 5s, [&] { return freed; }));
}

TEST_F(TAudioEngineTest, StopKeepsThePlaceAndPlayGoesOn)
{
    ASSERT_TRUE(FEngine.Init("null"));
    const TAudioHandle stream = FEngine.CreateFileStream(Tone("tone.mp3", 3.0));
    TSyncRecorder ends;
    FEngine.SetSync(stream, TSyncKind::End, ends.Proc());
    ASSERT_TRUE(FEngine.Play(stream, false));
    // Stop pauses without reaching the end: no end sync for a second. The next Play then goes on
    // to the end.
    ASSERT_TRUE(FEngine.Stop(stream));
    EXPECT_EQ(FEngine.GetActivity(stream), TChannelActivity::Stopped);
    EXPECT_FALSE(ends.WaitFor(1, 1s));
    ASSERT_TRUE(FEngine.Play(stream, false));
    EXPECT_TRUE(ends.WaitFor(1, 15s));
}

TEST_F(TAudioEngineTest, OggCommentsAreItsTags)
{
    ASSERT_TRUE(FEngine.Init("null"));
    const TAudioHandle stream = FEngine.CreateFileStream(
        Tone("tone.ogg", 0.5, {"-c:a", "libvorbis", "-metadata", "ARTIST=Band", "-metadata", "TITLE=Song"}));
    ASSERT_NE(stream, 0u);
    EXPECT_EQ(FEngine.GetChannelInfo(stream)->FChannelType, TChannelType::Ogg);
    const auto tags = FEngine.GetTags(stream, TTagKind::Ogg);
    ASSERT_TRUE(tags);
    // Tags are NUL-terminated "NAME=value" entries followed by one more NUL. chopped(2) removes
    // the last terminator and the closing NUL before splitting.
    EXPECT_TRUE(tags->endsWith(QByteArray("\0\0", 2)));
    const QList<QByteArray> items = tags->chopped(2).split('\0');
    EXPECT_TRUE(items.contains("ARTIST=Band"));
    EXPECT_TRUE(items.contains("TITLE=Song"));
    // Tags of another kind are absent for an Ogg stream.
    EXPECT_FALSE(FEngine.GetTags(stream, TTagKind::Wma));
}

TEST_F(TAudioEngineTest, VolumeEffectScalesAndClipsWithoutWrapping)
{
    struct TCase
    {
        float FLevel;
        int FPeak;
    };
    // A tone at 0.8 of full scale.
    const QString source = FFolder.filePath("loud.wav");
    ASSERT_TRUE(TTestAudio::RunFfmpeg(
        {"-f", "lavfi", "-i", "aevalsrc=0.8*sin(2*PI*440*t):s=44100:d=0.4", "-c:a", "pcm_s16le", source}));
    // Expected peaks from the 0.8 tone: 0.8 × 32767 ≈ 26214 at level 1.0, and half of that, 13107,
    // at 0.5. At 2.5 the sound would reach twice full scale, so it must clip at 32767.
    for (const TCase test : {TCase{0.5f, 13107}, TCase{1.0f, 26214}, TCase{2.5f, 32767}}) {
        SCOPED_TRACE(test.FLevel);
        const QString pcm = FFolder.filePath(QString("out%1.pcm").arg(test.FLevel));
        // A fresh engine for each level, so each writes its own PCM file.
        TAudioEngine engine;
        ASSERT_TRUE(engine.Init(("file:" + pcm).toStdString()));
        const TAudioHandle stream = engine.CreateFileStream(source);
        const TAudioHandle effect = engine.AddVolumeEffect(stream, 1);
        ASSERT_NE(effect, 0u);
        ASSERT_TRUE(engine.SetEffectParameters(effect, {0, test.FLevel}));
        EXPECT_EQ(engine.GetEffectParameters(effect)->FVolume, test.FLevel);
        TSyncRecorder ends;
        engine.SetSync(stream, TSyncKind::End, ends.Proc());
        ASSERT_TRUE(engine.Play(stream, false));
        ASSERT_TRUE(ends.WaitFor(1, 5s));
        // Free ends the output before the file is read back.
        engine.Free();

        QFile file(pcm);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        std::vector<int> samples;
        // Each frame is two little-endian 16-bit samples (4 bytes), and only the first one is
        // taken.
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 4) { // left channel
            // The two bytes are joined, then cast to int16 to restore the sign.
            samples.push_back(static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                                        (static_cast<std::uint8_t>(bytes[i + 1]) << 8)));
        }
        // At least 0.35 s of the 0.4 s tone, that is 15435 frames, must have been written.
        ASSERT_GT(samples.size(), 0.35 * 44100);
        int peak = 0;
        int largestStep = 0;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            peak = std::max(peak, std::abs(samples[i]));
            if (i > 0) {
                largestStep = std::max(largestStep, std::abs(samples[i] - samples[i - 1]));
            }
        }
        EXPECT_NEAR(peak, test.FPeak, 150);
        // A wrapped sample would jump by most of the 65536 steps of the range; a gap of silence that
        // a starved output writes under heavy load jumps by at most half of it.
        EXPECT_LT(largestStep, 40000);
    }
}

TEST_F(TAudioEngineTest, TheOutputBeginsWithTheFirstDecodedSound)
{
    const QString source = FFolder.filePath("tone.wav");
    ASSERT_TRUE(TTestAudio::RunFfmpeg(
        {"-f", "lavfi", "-i", "aevalsrc=0.8*sin(2*PI*440*t):s=44100:d=0.3", "-c:a", "pcm_s16le", source}));
    const QString pcm = FFolder.filePath("out.pcm");
    TAudioEngine engine;
    ASSERT_TRUE(engine.Init(("file:" + pcm).toStdString()));
    const TAudioHandle stream = engine.CreateFileStream(source);
    TSyncRecorder ends;
    engine.SetSync(stream, TSyncKind::End, ends.Proc());
    ASSERT_TRUE(engine.Play(stream, false));
    ASSERT_TRUE(ends.WaitFor(1, 5s));
    engine.Free();

    QFile file(pcm);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    std::size_t firstSound = 0;
    // Counts frames up to the first one whose left sample is louder than 100. If none is, the
    // count equals the number of frames.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 4, ++firstSound) { // left channel
        if (std::abs(static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                               (static_cast<std::uint8_t>(bytes[i + 1]) << 8))) > 100)
            break;
    }
    // The tone rises above the threshold within its first frames; nothing comes before it.
    EXPECT_LT(firstSound, 5u);
}

TEST_F(TAudioEngineTest, RejectsVolumeLevelsThatAreNotALevel)
{
    ASSERT_TRUE(FEngine.Init("null"));
    const TAudioHandle stream = FEngine.CreateFileStream(Tone("tone.mp3", 0.3));
    const TAudioHandle effect = FEngine.AddVolumeEffect(stream, 1);
    // A negative level, NaN and infinity are each refused, and the level of 1.0 in place before
    // stays.
    for (const float level : {-1.0f, std::nanf(""), INFINITY}) {
        EXPECT_FALSE(FEngine.SetEffectParameters(effect, {0, level}));
    }
    EXPECT_EQ(FEngine.GetEffectParameters(effect)->FVolume, 1.0f);
    EXPECT_TRUE(FEngine.RemoveEffect(effect));
    // After removal, the effect handle is unknown.
    EXPECT_FALSE(FEngine.GetEffectParameters(effect));
}

TEST_F(TAudioEngineTest, EncoderGetsTheSoundOfItsChannelsAsTheyPlayWhateverTheVolume)
{
    ASSERT_TRUE(FEngine.Init("null"));
    const QString wave = FFolder.filePath("encoded.wav");
    const TAudioHandle first = FEngine.CreateFileStream(Tone("first.mp3", 0.5));
    // tee reads the sound on its standard input and copies it into the file, which is read back
    // below as a WAV.
    const TAudioHandle encoder = FEngine.StartEncoder(first, QString("tee \"%1\"").arg(wave));
    ASSERT_NE(encoder, 0u);
    const TAudioHandle effect = FEngine.AddVolumeEffect(first, 1);
    // The channel plays at volume 0, but the encoder must still receive the tone at full level.
    FEngine.SetEffectParameters(effect, {0, 0.0f});
    TSyncRecorder ends;
    FEngine.SetSync(first, TSyncKind::End, ends.Proc());
    ASSERT_TRUE(FEngine.Play(first, false));
    ASSERT_TRUE(ends.WaitFor(1, 5s));

    // The encoder outlives its channel and goes on with the next one.
    EXPECT_TRUE(FEngine.FreeStream(first));
    const TAudioHandle second = FEngine.CreateFileStream(Tone("second.mp3", 0.5));
    // The same encoder is moved to the second stream after the first was freed.
    ASSERT_TRUE(FEngine.SetEncoderChannel(encoder, second));
    FEngine.SetSync(second, TSyncKind::End, ends.Proc());
    ASSERT_TRUE(FEngine.Play(second, false));
    ASSERT_TRUE(ends.WaitFor(2, 5s));
    EXPECT_TRUE(FEngine.StopEncoder(encoder));
    // Stopping an encoder a second time fails, because its handle is gone.
    EXPECT_FALSE(FEngine.StopEncoder(encoder));

    QFile file(wave);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Skips the 44-byte WAV header. The rest is 16-bit stereo at 4 bytes per frame.
    const QByteArray pcm = file.readAll().mid(44);
    // Two 0.5 s tones make about 1 s, that is 176400 bytes.
    EXPECT_NEAR(static_cast<double>(pcm.size()) / (44100 * 4), 1.0, 0.1);
    int peak = 0;
    for (qsizetype i = 0; i + 1 < pcm.size(); i += 2) {
        peak = std::max(
            peak, std::abs(static_cast<int>(static_cast<std::int16_t>(
                      static_cast<std::uint8_t>(pcm[i]) | (static_cast<std::uint8_t>(pcm[i + 1]) << 8)))));
    }
    // 32767 / 8 = 4095, the peak this test expects of tones made by Tone.
    EXPECT_NEAR(peak, 32767 / 8, 300); // the tone at its own level, though the channel played silent
}

TEST_F(TAudioEngineTest, EncoderThatCannotStartGivesNoHandle)
{
    ASSERT_TRUE(FEngine.Init("null"));
    const TAudioHandle stream = FEngine.CreateFileStream(Tone("tone.mp3", 0.3));
    // A command naming no program, an empty command, and an unknown channel all give no encoder.
    EXPECT_EQ(FEngine.StartEncoder(stream, "\"kolvena-no-such-encoder\" -"), 0u);
    EXPECT_EQ(FEngine.StartEncoder(stream, ""), 0u);
    EXPECT_EQ(FEngine.StartEncoder(9999, "cat"), 0u);
}
