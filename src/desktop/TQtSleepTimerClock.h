#pragma once

#include <functional>

#include <QTimer>

#include "desktop/ISleepTimerClock.h"

// A sleep timer's clock on the event loop's timer (coarse, which is precise enough for minutes).
class TQtSleepTimerClock : public ISleepTimerClock
{
public:
    TQtSleepTimerClock();

    void Start(std::chrono::minutes Duration, std::function<void()> Expired) override;
    void Cancel() override;

private:
    QTimer FTimer;
    std::function<void()> FExpired;
};
