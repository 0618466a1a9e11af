#include "platform/messages/TMessageWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace {

// Keeps the calling (user-interface) thread's event loop running until the condition holds, as the
// program's waiting code does; bounded.
template <typename TCondition>
bool ProcessEventsUntil(TCondition condition, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

TEST(TMessageWindow, SendMessageOnTheOwnThreadRunsAtOnce)
{
    std::vector<std::uint32_t> received;
    TMessageWindow window([&](TMessage& m) {
        received.push_back(m.Msg);
        m.Result = static_cast<LRESULT>(m.WParam + m.LParam);
    });
    EXPECT_EQ(SendMessage(window.Handle(), WM_USER + 1, 2, 3), 5);
    EXPECT_EQ(received, std::vector<std::uint32_t>{WM_USER + 1});
}

// A worker's SendMessage runs the handler on the receiver's thread and waits for it.
TEST(TMessageWindow, SendMessageFromAWorkerRunsOnTheReceiversThreadAndWaits)
{
    const QThread* uiThread = QThread::currentThread();
    std::atomic<bool> handledOnUiThread{false};
    const char* text = "Artist - Title";
    QByteArray copied;
    TMessageWindow window([&](TMessage& m) {
        handledOnUiThread = QThread::currentThread() == uiThread;
        copied = QByteArray(reinterpret_cast<const char*>(m.LParam)); // valid only while the handler runs
        m.Result = 42;
    });
    std::atomic<LRESULT> result{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        result = SendMessage(window.Handle(), WM_USER + 1, 6, reinterpret_cast<LPARAM>(text));
        done = true;
    });
    EXPECT_TRUE(ProcessEventsUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_TRUE(handledOnUiThread);
    EXPECT_EQ(result, 42);
    EXPECT_EQ(copied, "Artist - Title");
}

TEST(TMessageWindow, PostMessageQueuesInOrder)
{
    std::vector<WPARAM> received;
    TMessageWindow window([&](TMessage& m) { received.push_back(m.WParam); });
    EXPECT_TRUE(PostMessage(window.Handle(), WM_USER + 3, 1, 0));
    EXPECT_TRUE(PostMessage(window.Handle(), WM_USER + 3, 2, 0));
    EXPECT_TRUE(received.empty());
    EXPECT_TRUE(ProcessEventsUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received, (std::vector<WPARAM>{1, 2}));
}

TEST(TMessageWindow, MessagesToAGoneReceiverAreDropped)
{
    HWND handle = 0;
    {
        TMessageWindow window([](TMessage&) { FAIL() << "a destroyed receiver got a message"; });
        handle = window.Handle();
    }
    EXPECT_EQ(SendMessage(handle, WM_USER, 0, 0), 0);
    EXPECT_FALSE(PostMessage(handle, WM_USER, 0, 0));
    EXPECT_EQ(SendMessage(0, WM_USER, 0, 0), 0);
}

// A receiver destroyed while a posted message waits in the queue never runs its handler.
TEST(TMessageWindow, PostedMessageForAReceiverDestroyedMeanwhileIsDropped)
{
    int calls = 0;
    auto* window = new TMessageWindow([&](TMessage&) { ++calls; });
    ASSERT_TRUE(PostMessage(window->Handle(), WM_USER, 0, 0));
    delete window;
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
}

// At shut-down the user-interface thread destroys receivers while workers still send to them: a sender
// must never use a receiver that is being freed, and is released (with 0) when its call cannot run.
TEST(TMessageWindow, ReceiversDestroyedWhileWorkersSendAreNeverUsedAfterwards)
{
    std::atomic<HWND> current{0};
    std::atomic<bool> stop{false};
    std::atomic<int> sent{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 3; ++i) {
        workers.emplace_back([&, i] {
            while (!stop) {
                const HWND handle = current.load();
                if (i == 0)
                    PostMessage(handle, WM_USER + 2, 0, 0);
                else
                    SendMessage(handle, WM_USER + 1, 0, 0);
                ++sent;
            }
        });
    }
    std::atomic<int> handled{0};
    for (int round = 0; round < 300; ++round) {
        auto window = std::make_unique<TMessageWindow>([&](TMessage& m) {
            ++handled;
            m.Result = 1;
        });
        current = window->Handle();
        const int before = sent.load();
        ASSERT_TRUE(ProcessEventsUntil([&] { return sent.load() > before + 2; }));
        window.reset(); // with senders on their way in
    }
    stop = true;
    // A sender that is waiting for a call is released once its receiver is gone.
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_GT(handled.load(), 0);
}

} // namespace
