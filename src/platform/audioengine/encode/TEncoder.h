#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A command-line encoder fed with sound on its standard input as a WAV stream (16-bit stereo PCM at
// EngineSampleRate, length unknown). The command runs without a shell, its output and error output go
// to /dev/null; it must read its standard input to its end and then finish its output.
//
// Feed is called by the mixer thread and never waits for the command: the sound goes through a bounded
// queue to the encoder's writer thread. If the command stops reading for long enough to fill the queue,
// the sound that does not fit is dropped rather than holding up playback.
class TEncoder
{
public:
    // Nothing when the command is empty or cannot be started.
    static std::unique_ptr<TEncoder> Start(const std::vector<std::string>& Command);
    // Stop.
    ~TEncoder();
    TEncoder(const TEncoder&) = delete;
    TEncoder& operator=(const TEncoder&) = delete;

    void Feed(const float* Samples, std::size_t Frames);
    // Hands over what is queued, closes the command's input and waits for it to end (its output complete),
    // killing it if it has not ended ten seconds later. True when it ended by itself with success.
    bool Stop();

private:
    TEncoder(pid_t Process, int Input);
    void WriteLoop();
    bool WriteAll(const char* Data, std::size_t Size);
    bool WaitForProcess();

    const pid_t FProcess;
    const int FInput; // only touched by the writer thread after construction, closed by it

    // Guarded by FLock.
    std::mutex FLock;
    std::condition_variable FQueued;
    std::string FQueue;
    bool FStopping = false;

    std::thread FWriter;
    bool FStopped = false;    // only touched by the owner's thread (Stop, destructor)
    bool FExitedWell = false; // only touched by the owner's thread
};
