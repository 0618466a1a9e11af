#include "platform/messages/TMainThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace {

bool ProcessEventsUntil(const std::function<bool()>& condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

// A worker's blocking call runs on the main thread, and the worker goes on only after it ran.
TEST(TMainThread, RunOnMainThreadFromAWorkerRunsThereAndWaits)
{
    const QThread* mainThread = QThread::currentThread();
    std::atomic<bool> ranOnMainThread{false};
    std::atomic<bool> sawTheCallDone{false};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        bool called = false;
        RunOnMainThread([&] {
            ranOnMainThread = QThread::currentThread() == mainThread;
            called = true;
        });
        sawTheCallDone = called;
        done = true;
    });
    EXPECT_TRUE(ProcessEventsUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_TRUE(ranOnMainThread);
    EXPECT_TRUE(sawTheCallDone);
}

// Queued calls return at once and run later on the main thread, in order.
TEST(TMainThread, PostToMainThreadQueuesInOrder)
{
    std::vector<int> order;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i)
            PostToMainThread([&order, i] { order.push_back(i); });
    });
    worker.join();
    EXPECT_TRUE(order.empty());
    EXPECT_TRUE(ProcessEventsUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

} // namespace
