/*
 * Runs a mixer thread that the constructor starts and the destructor stops. Add and Remove edit
 * the shared list of playing channels under FLock and wake the thread through FChanged. Each pass
 * copies the list and drops the channels still starting. It sums the rest into one block of
 * BlockFrames frames, clamps the block and writes it to the output. A channel whose MixInto
 * returns false is removed, and when the list empties the output is paused once and the thread
 * sleeps until a channel is added or the mixer stops.
 */
#include "platform/audioengine/output/TOutputMixer.h"

#include <algorithm>
#include <chrono>

#include "platform/audioengine/TAudioTypes.h"
#include "platform/audioengine/TChannel.h"
#include "platform/audioengine/output/TAudioOutput.h"

namespace {
// One tenth of a second of frames; the mix buffer holds BlockFrames × EngineChannels floats.
constexpr std::size_t BlockFrames = EngineSampleRate / 10;
// How often the mixer looks again while every playing channel is still starting.
constexpr auto StartPoll = std::chrono::milliseconds(2);
} // namespace

// FThread is declared last, so FOutput and the guarded fields are built before Run starts on the
// new thread.
TOutputMixer::TOutputMixer(std::unique_ptr<TAudioOutput> Output)
    : FOutput(std::move(Output)), FThread(&TOutputMixer::Run, this)
{}

TOutputMixer::~TOutputMixer()
{
    {
        std::lock_guard lock(FLock);
        // Setting FStopping under the lock before notifying keeps the wait in Run from missing the
        // wake-up; join then waits for Run to return.
        FStopping = true;
    }
    FChanged.notify_all();
    FThread.join();
}

void TOutputMixer::Add(const std::shared_ptr<TChannel>& Channel)
{
    {
        std::lock_guard lock(FLock);
        // Adding a channel that is already playing is ignored, so it is never mixed twice in one
        // block.
        if (std::find(FPlaying.begin(), FPlaying.end(), Channel) == FPlaying.end()) {
            FPlaying.push_back(Channel);
        }
    }
    FChanged.notify_all();
}

void TOutputMixer::Remove(const std::shared_ptr<TChannel>& Channel)
{
    std::lock_guard lock(FLock);
    std::erase(FPlaying, Channel);
}

void TOutputMixer::Run()
{
    std::vector<float> mix(BlockFrames * EngineChannels);
    std::vector<std::shared_ptr<TChannel>> channels;
    bool idle = true;
    while (true) {
        {
            std::unique_lock lock(FLock);
            // Pause runs once per change to no playing channels, not on every empty wake-up; idle
            // starts true, so a fresh mixer never pauses an output it has not written to.
            if (!idle && FPlaying.empty()) {
                idle = true;
                FOutput->Pause();
            }
            FChanged.wait(lock, [this] { return FStopping || !FPlaying.empty(); });
            if (FStopping) {
                return;
            }
            idle = false;
            // The list is copied so that MixInto runs without FLock, and Add and Remove can
            // proceed while a block is mixed.
            channels = FPlaying;
        }
        std::erase_if(channels, [](const auto& channel) { return channel->IsStarting(BlockFrames); });
        if (channels.empty()) {
            std::unique_lock lock(FLock);
            // While every copied channel is still starting, this polls every StartPoll instead of
            // writing silence; only FStopping ends the wait early, because Add's notify does not
            // satisfy this predicate.
            FChanged.wait_for(lock, StartPoll, [this] { return FStopping; });
            continue;
        }
        std::fill(mix.begin(), mix.end(), 0.0f);
        for (const auto& channel : channels) {
            if (!channel->MixInto(mix.data(), BlockFrames)) {
                // Remove takes FLock itself, which the loop no longer holds at this point.
                Remove(channel);
            }
        }
        // Drops the mixer's references before Write, which may block, so a channel removed
        // elsewhere is not kept alive by the mixer meanwhile.
        channels.clear();
        for (float& sample : mix) {
            // For example, two channels at 0.7 sum to 1.4 and are written as 1.0.
            sample = std::clamp(sample, -1.0f, 1.0f);
        }
        FOutput->Write(mix.data(), BlockFrames);
    }
}
