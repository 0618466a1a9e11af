#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// The engine's sync thread: runs posted calls one after another, in the order they were posted, so that a
// sync procedure may block (for example on a synchronous message to the user-interface thread) without
// holding up decoding or the output. Post may be called from any thread.
class TSyncDispatcher
{
public:
    TSyncDispatcher();
    // Runs what is still queued, then joins the thread. Must not be destroyed from its own thread.
    ~TSyncDispatcher();
    TSyncDispatcher(const TSyncDispatcher&) = delete;
    TSyncDispatcher& operator=(const TSyncDispatcher&) = delete;

    void Post(std::function<void()> Call);
    bool IsDispatcherThread() const;

private:
    void Run();

    // Guarded by FLock.
    std::mutex FLock;
    std::condition_variable FPosted;
    std::deque<std::function<void()>> FCalls;
    bool FStopping = false;

    std::thread FThread;
};
