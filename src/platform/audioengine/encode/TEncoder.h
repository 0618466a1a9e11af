#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A command-line encoder fed with sound on its standard input as a WAV stream (16-bit stereo PCM at
// EngineSampleRate, length unknown). The command runs without a shell, its output and error output go
// to /dev/null; it must read its standard input to its end and then finish its output.
//
// A deferred encoder does not start its command at once: it keeps the sound in a spool file (created in
// the given folder and removed from it at once, so nothing is left behind) until Run, or until the spool
// reaches its limit; the command then gets the spooled sound, faster than real time, and the sound from
// then on. Stopping a deferred encoder that never ran drops the sound without running anything, so a
// stretch that nobody keeps costs no encoding.
//
// Feed is called by the mixer thread and never waits for the command: the sound goes through a bounded
// queue to the encoder's writer thread, which alone writes the spool and the command's input. If the
// command stops reading for long enough to fill the queue, the sound that does not fit is dropped rather
// than holding up playback.
class TEncoder
{
public:
    // 128 MiB of spooled sound: about 12.7 minutes.
    static constexpr std::uint64_t DefaultSpoolLimit = 128ull * 1024 * 1024;

    // Nothing when the command is empty or cannot be started.
    static std::unique_ptr<TEncoder> Start(const std::vector<std::string>& Command);
    // Nothing when the command is empty or not found, or when no spool can be made in SpoolFolder.
    static std::unique_ptr<TEncoder> StartDeferred(const std::vector<std::string>& Command,
                                                   const std::string& SpoolFolder,
                                                   std::uint64_t SpoolLimit = DefaultSpoolLimit);
    // Stop.
    ~TEncoder();
    TEncoder(const TEncoder&) = delete;
    TEncoder& operator=(const TEncoder&) = delete;

    void Feed(const float* Samples, std::size_t Frames);
    // Starts the command of a deferred encoder if it has not started; true when it runs.
    bool Run();
    // Hands over what is queued and spooled, closes the command's input and waits for it to end (its
    // output complete), killing it if it has not ended ten seconds later. True when the command ran and
    // ended by itself with success.
    bool Stop();

private:
    TEncoder(std::vector<std::string> Command, int Spool, std::uint64_t SpoolLimit);
    bool Spawn();
    void WriteLoop();
    bool WriteAll(int Input, const char* Data, std::size_t Size);
    bool AppendToSpool(const std::string& Bytes);
    bool SendFromSpool(int Input, bool Writable);
    void CloseSpool();
    bool WaitForProcess();

    const std::vector<std::string> FCommand;
    const std::uint64_t FSpoolLimit;

    // Guarded by FSpawnLock; FInput is set once by Spawn and then read by the writer thread, which
    // closes it when it ends.
    std::mutex FSpawnLock;
    pid_t FProcess = 0;
    bool FSpawnFailed = false;
    std::atomic<int> FInput{-1};

    // Only touched by the writer thread after construction.
    int FSpool = -1;
    std::uint64_t FSpoolSize = 0;
    std::uint64_t FSpoolRead = 0;

    // Guarded by FLock.
    std::mutex FLock;
    std::condition_variable FQueued;
    std::string FQueue;
    bool FStopping = false;

    std::thread FWriter;
    bool FStopped = false;    // only touched by the owner's thread (Stop, destructor)
    bool FExitedWell = false; // only touched by the owner's thread
};
