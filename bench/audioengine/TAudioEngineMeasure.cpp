// Measures the engine against its performance targets on loopback:
//   - time from the play request (CreateUrlStream) to the first decoded sound written by the output;
//   - CPU time of a player process that plays N seconds (default 60) of a 128 kbps MP3 ICY stream to the
//     null output, beside what the process `ffmpeg -i URL -t N -f null -` spends on the same stream
//     (both whole processes, start-up included);
//   - peak resident memory of that player process, and its resident memory early and late in the play.
// Starts the project's fixture server on 127.0.0.1 with a generated tone, unless --url is given.
//
//   bench_audioengine [--seconds N] [--url URL]
//   bench_audioengine --play URL --seconds N     (the player process; prints its memory)

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/audioengine/TAudioEngine.h"

namespace {

using TClock = std::chrono::steady_clock;

double CpuSeconds(int Who)
{
    rusage usage{};
    getrusage(Who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long ResidentKilobytes()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE) / 1024;
}

bool Run(const QString& Program, const QStringList& Arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(Program, Arguments);
    return process.waitForFinished(-1) && process.exitCode() == 0;
}

// The fixture server serving Root, running until this object ends.
class TServer
{
public:
    bool Start(const QString& Root, const QString& PortFile)
    {
        FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FProcess.start("python3", {KOLVENA_FIXTURE_SERVER_SCRIPT, "--root", Root, "--port-file", PortFile,
                                   "--max-seconds", "900"});
        for (int i = 0; i < 200 && !QFile::exists(PortFile); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        QFile file(PortFile);
        if (!file.open(QIODevice::ReadOnly)) {
            return false;
        }
        FPort = file.readAll().trimmed().toInt();
        return FPort > 0;
    }
    ~TServer()
    {
        FProcess.terminate();
        FProcess.waitForFinished(5000);
    }
    int Port() const { return FPort; }

private:
    QProcess FProcess;
    int FPort = 0;
};

// Seconds from the play request until the file output holds a sample that is not silence.
double FirstSoundSeconds(const std::string& Url, const QString& Folder)
{
    const QString pcm = QDir(Folder).filePath("first.pcm");
    TAudioEngine engine;
    if (!engine.Init(("file:" + pcm).toStdString())) {
        return -1;
    }
    const auto start = TClock::now();
    const TAudioHandle stream = engine.CreateUrlStream(Url, {});
    if (stream == 0 || !engine.Play(stream, false)) {
        return -1;
    }
    std::ifstream file(pcm.toStdString(), std::ios::binary);
    while (TClock::now() - start < std::chrono::seconds(10)) {
        char sample[2];
        while (file.read(sample, 2)) {
            if (sample[0] != 0 || sample[1] != 0) {
                return std::chrono::duration<double>(TClock::now() - start).count();
            }
        }
        file.clear();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return -1;
}

// The player process: plays the stream to the null output and prints its resident memory after ten
// seconds and at the end, and its peak.
int PlayToNull(const std::string& Url, int Seconds)
{
    TAudioEngine engine;
    if (!engine.Init("null")) {
        return 1;
    }
    const TAudioHandle stream = engine.CreateUrlStream(Url, {});
    if (stream == 0 || !engine.Play(stream, false)) {
        return 1;
    }
    long early = 0;
    for (int second = 1; second <= Seconds; ++second) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        if (second == std::min(10, Seconds)) {
            early = ResidentKilobytes();
        }
    }
    engine.FreeStream(stream);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("resident memory of the player: %ld KiB after %d s, %ld KiB at the end, peak %ld KiB "
                "(target <= 30720 KiB)\n",
                early, std::min(10, Seconds), ResidentKilobytes(), usage.ru_maxrss);
    return 0;
}

// CPU time (user and system) of one child process.
double ChildCpu(const QString& Program, const QStringList& Arguments)
{
    const double before = CpuSeconds(RUSAGE_CHILDREN);
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(Program, Arguments);
    process.waitForFinished(-1);
    return CpuSeconds(RUSAGE_CHILDREN) - before;
}

} // namespace

int main(int argc, char** argv)
{
    int seconds = 60;
    std::string url;
    std::string play;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--seconds") {
            seconds = std::max(1, std::atoi(argv[i + 1]));
        } else if (option == "--url") {
            url = argv[i + 1];
        } else if (option == "--play") {
            play = argv[i + 1];
        }
    }
    if (!play.empty()) {
        return PlayToNull(play, seconds);
    }
    QTemporaryDir folder;
    TServer server;
    if (url.empty()) {
        const QString tone = QDir(folder.path()).filePath("streams/tone.mp3");
        QDir().mkpath(QDir(folder.path()).filePath("streams"));
        if (!Run("ffmpeg", {"-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                            "sine=frequency=440:duration=30", "-ac", "2", "-c:a", "libmp3lame", "-b:a",
                            "128k", tone}) ||
            !server.Start(folder.path(), QDir(folder.path()).filePath("port"))) {
            std::fprintf(stderr, "cannot start the fixture server\n");
            return 1;
        }
        url = "http://127.0.0.1:" + std::to_string(server.Port()) +
              "/stream/tone.mp3?icy=1&title=0:First&title=240000:Second";
    }

    const double firstSound = FirstSoundSeconds(url, folder.path());
    std::printf("first decoded sound after the play request: %.3f s (target <= 0.3 s)\n", firstSound);
    std::fflush(stdout);
    const double player = ChildCpu(QString::fromLocal8Bit(argv[0]), {"--play", QString::fromStdString(url),
                                                                     "--seconds", QString::number(seconds)});
    const double ffmpeg =
        ChildCpu("ffmpeg", {"-nostdin", "-loglevel", "fatal", "-i", QString::fromStdString(url), "-t",
                            QString::number(seconds), "-f", "null", "-"});
    std::printf(
        "CPU for %d s to the null output: player %.3f s; ffmpeg -f null %.3f s; ratio %.2f (target <= 1.5)\n",
        seconds, player, ffmpeg, ffmpeg > 0 ? player / ffmpeg : 0.0);
    return 0;
}
