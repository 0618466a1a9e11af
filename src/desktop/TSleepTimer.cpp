/*
 * Counts down one wait on a replaceable clock, holding the chosen minutes until it ends and then
 * calling OnExpired.
 */
#include "desktop/TSleepTimer.h"

#include "desktop/TQtSleepTimerClock.h"

TSleepTimer::TSleepTimer(std::unique_ptr<ISleepTimerClock> Clock)
    : FClock(Clock ? std::move(Clock) : std::make_unique<TQtSleepTimerClock>())
{}

void TSleepTimer::SetClock(std::unique_ptr<ISleepTimerClock> Clock)
{
    FClock->Cancel();
    FDuration = std::chrono::minutes(0);
    FClock = std::move(Clock);
}

void TSleepTimer::Start(std::chrono::minutes Duration)
{
    // Cancelling first keeps the callback of a replaced wait from ever firing.
    FClock->Cancel();
    FDuration = Duration;
    if (Duration.count() <= 0) {
        FDuration = std::chrono::minutes(0);
        return;
    }
    FClock->Start(Duration, [this] {
        // Cleared before OnExpired runs, so that handler may start a new wait without it being
        // reset afterwards.
        FDuration = std::chrono::minutes(0);
        if (OnExpired)
            OnExpired();
    });
}
