// The recording buffer under a long stretch: one hour of a 128 kbit/s MP3 stream (57.6 MB of frames)
// in the buffer, then one TakeBuffer that cuts it five seconds before its end, as a title change after
// an hour without one does. While the take runs, a second thread plays the network thread: it writes
// one frame every millisecond and notes how long each Write waited. WriteWaitMaxMs is the longest such
// wait, the time the take kept the network thread from the buffer. HeldAnonMiB is how much anonymous
// memory (heap, not the file's own pages) the process holds more while it holds the taken audio, as a save
// does while it writes the file.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <QByteArray>
#include <QTemporaryDir>

#include "ProcessStatus.h"
#include "audio/TRadioStreamUnit.h"
#include "core/LumetraUtils.h"

namespace {

// The process's resident anonymous memory in MiB.
double ResidentAnonMiB()
{
    return static_cast<double>(ProcessStatusKiB("RssAnon")) / 1024;
}

constexpr int KFramesPerSecond = 16000 / 417; // 128 kbit/s in 417-byte frames, about 38.3 a second
constexpr int KSecondsPerHour = 3600;

QByteArray Mp3Frame()
{
    QByteArray frame(417, '\0');
    frame[0] = '\xFF';
    frame[1] = '\xFB';
    frame[2] = '\x90';
    return frame;
}

void FillOneHour()
{
    TRadioStream::ClearBuffer();
    const QByteArray second = Mp3Frame().repeated(KFramesPerSecond);
    for (int i = 0; i < KSecondsPerHour; ++i)
        TRadioStream::Write(second.constData(), static_cast<int>(second.size()));
}

void BM_TakeBufferOfOneHour(benchmark::State& State)
{
    const QByteArray frame = Mp3Frame();
    double longestWait = 0;
    double heldAnon = 0;
    for (auto _ : State) {
        State.PauseTiming();
        FillOneHour();
        const std::uint64_t end = TRadioStream::EndPosition();
        std::atomic<bool> taking{true};
        std::thread network([&] {
            while (taking) {
                const auto start = std::chrono::steady_clock::now();
                TRadioStream::Write(frame.constData(), static_cast<int>(frame.size()));
                const std::chrono::duration<double, std::milli> waited =
                    std::chrono::steady_clock::now() - start;
                longestWait = std::max(longestWait, waited.count());
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        const double anonBefore = ResidentAnonMiB();
        State.ResumeTiming();
        auto taken = TRadioStream::TakeBuffer(end - 5 * 16000, CTYPE_STREAM_MP3);
        benchmark::DoNotOptimize(taken);
        State.PauseTiming();
        heldAnon = std::max(heldAnon, ResidentAnonMiB() - anonBefore);
        taking = false;
        network.join();
        State.ResumeTiming();
    }
    State.counters["BufferMB"] = KSecondsPerHour * KFramesPerSecond * 417 / 1e6;
    State.counters["WriteWaitMaxMs"] = longestWait;
    State.counters["HeldAnonMiB"] = heldAnon;
}
BENCHMARK(BM_TakeBufferOfOneHour)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    TRadioStream::Initialize();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TRadioStream::Finalize();
    return 0;
}
