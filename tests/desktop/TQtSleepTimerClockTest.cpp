/*
 * Checks TQtSleepTimerClock against the real Qt event loop: a zero-minute Start fires once through
 * the loop, and Cancel before the loop runs stops the pending callback.
 */
#include "desktop/TSleepTimer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "desktop/TQtSleepTimerClock.h"

namespace {

using namespace std::chrono_literals;

// The event loop's clock calls back once, and not at all once cancelled.
TEST(TQtSleepTimerClock, ExpiresOnceAndNotAfterCancel)
{
    TQtSleepTimerClock clock;
    int expired = 0;
    clock.Start(0min, [&] { ++expired; });
    QElapsedTimer waited;
    waited.start();
    // Polls until the callback fires, for at most 10 s.
    while (expired == 0 && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(expired, 1);

    clock.Start(0min, [&] { ++expired; });
    // Cancel runs before any event is processed, so the pending callback must not fire in the
    // processEvents below.
    clock.Cancel();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(expired, 1);
}

} // namespace
