/*
 * Each Advance sleeps until the first frame of its block is due, counted from the first call after
 * Restart, which keeps the writer one block ahead of real time.
 */
#include "platform/audioengine/output/TPacedClock.h"

#include <thread>

#include "platform/audioengine/TAudioTypes.h"

void TPacedClock::Advance(std::size_t Frames)
{
    const auto now = TClock::now();
    if (!FRunning) {
        FStart = now;
        FFrames = 0;
        FRunning = true;
    }
    const auto due = [this](std::uint64_t frames) {
        return FStart + std::chrono::microseconds(frames * 1000000 / EngineSampleRate);
    };
    // The writer is late past this block's end, so timing restarts from now.
    if (now > due(FFrames + Frames)) {
        FStart = now;
        FFrames = 0;
    }
    FFrames += Frames;
    std::this_thread::sleep_until(due(FFrames - Frames));
}

void TPacedClock::Restart()
{
    FRunning = false;
}
