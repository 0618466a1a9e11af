/*
 * Runs one wait at a time on a single-shot QTimer and keeps its callback until that wait ends or
 * is cancelled.
 */
#include "desktop/TQtSleepTimerClock.h"

#include <utility>

TQtSleepTimerClock::TQtSleepTimerClock()
{
    FTimer.setSingleShot(true);
    FTimer.setTimerType(Qt::CoarseTimer);
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
        // The callback may start the next wait.
        const std::function<void()> expired = std::exchange(FExpired, nullptr);
        if (expired)
            expired();
    });
}

void TQtSleepTimerClock::Start(std::chrono::minutes Duration, std::function<void()> Expired)
{
    FExpired = std::move(Expired);
    FTimer.start(Duration);
}

void TQtSleepTimerClock::Cancel()
{
    FTimer.stop();
    FExpired = nullptr;
}
