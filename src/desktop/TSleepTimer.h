#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "desktop/ISleepTimerClock.h"

// Stops the player after a chosen number of minutes: the front end sets OnExpired to its stop, which
// saves what the recording mode demands. User-interface thread only.
class TSleepTimer
{
public:
    // The event loop's timer unless a clock is given.
    explicit TSleepTimer(std::unique_ptr<ISleepTimerClock> Clock = nullptr);

    // Replaces the clock; a running wait is cancelled.
    void SetClock(std::unique_ptr<ISleepTimerClock> Clock);
    // Starts the wait anew; 0 minutes turns the timer off.
    void Start(std::chrono::minutes Duration);
    void Cancel() { Start(std::chrono::minutes(0)); }
    // The minutes chosen while the timer runs; 0 when it is off (also once it has run out).
    std::chrono::minutes Duration() const { return FDuration; }

    // Called when the time has run out, after Duration() has become 0.
    std::function<void()> OnExpired;

private:
    std::unique_ptr<ISleepTimerClock> FClock;
    std::chrono::minutes FDuration{0};
};
