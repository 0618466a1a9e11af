#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TAudioOutput;
class TChannel;

// The engine's mixer thread: every block it sums the playing channels (each at its own volume), clips
// the sum to [-1, 1] so that amplified sound saturates instead of wrapping, and writes it to the output,
// which paces it. It sleeps while no channel plays, and writes nothing while every playing channel is
// still starting (TChannel::IsStarting), so that sound begins with the first decoded samples.
class TOutputMixer
{
public:
    explicit TOutputMixer(std::unique_ptr<TAudioOutput> Output);
    // Stops the thread; channels still playing are dropped.
    ~TOutputMixer();
    TOutputMixer(const TOutputMixer&) = delete;
    TOutputMixer& operator=(const TOutputMixer&) = delete;

    void Add(const std::shared_ptr<TChannel>& Channel);
    void Remove(const std::shared_ptr<TChannel>& Channel);

private:
    void Run();

    std::unique_ptr<TAudioOutput> FOutput; // only touched by the mixer thread after construction

    // Guarded by FLock.
    std::mutex FLock;
    std::condition_variable FChanged;
    std::vector<std::shared_ptr<TChannel>> FPlaying;
    bool FStopping = false;

    std::thread FThread;
};
