#pragma once

#include <chrono>
#include <functional>

// The clock a sleep timer waits on: the event loop's timer in the program, a hand-driven one in tests.
class ISleepTimerClock
{
public:
    virtual ~ISleepTimerClock() = default;

    // Calls Expired once, after Duration, on the user-interface thread; replaces a wait that runs.
    virtual void Start(std::chrono::minutes Duration, std::function<void()> Expired) = 0;
    // Forgets a running wait; nothing is called for it.
    virtual void Cancel() = 0;
};
