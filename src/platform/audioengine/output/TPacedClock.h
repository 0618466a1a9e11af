#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

// Paces a writer to real time at EngineSampleRate for outputs without a device clock: Advance sleeps
// until the frames written so far, less one block of lead, are due. A writer that fell behind by more than
// a block (a pause, a slow machine) restarts the clock instead of catching up in a burst.
class TPacedClock
{
public:
    void Advance(std::size_t Frames);
    void Restart();

private:
    using TClock = std::chrono::steady_clock;

    TClock::time_point FStart;
    std::uint64_t FFrames = 0;
    bool FRunning = false;
};
