/*
 * Runs posted calls, one at a time, on a worker thread started by the constructor. Post appends
 * under FLock and wakes the thread, which runs each call with the lock released. The destructor
 * sets FStopping and joins, and Run returns only once the queue is empty.
 */
#include "platform/audioengine/TSyncDispatcher.h"

// FThread is declared last, so every member Run uses already exists when the thread starts.
TSyncDispatcher::TSyncDispatcher() : FThread(&TSyncDispatcher::Run, this) {}

TSyncDispatcher::~TSyncDispatcher()
{
    {
        std::lock_guard lock(FLock);
        FStopping = true;
    }
    FPosted.notify_all();
    FThread.join();
}

void TSyncDispatcher::Post(std::function<void()> Call)
{
    {
        std::lock_guard lock(FLock);
        FCalls.push_back(std::move(Call));
    }
    FPosted.notify_one();
}

bool TSyncDispatcher::IsDispatcherThread() const
{
    return std::this_thread::get_id() == FThread.get_id();
}

void TSyncDispatcher::Run()
{
    std::unique_lock lock(FLock);
    while (true) {
        FPosted.wait(lock, [this] { return FStopping || !FCalls.empty(); });
        if (FCalls.empty()) {
            return;
        }
        auto call = std::move(FCalls.front());
        FCalls.pop_front();
        // The lock is released during the call so the call itself may Post without deadlocking.
        lock.unlock();
        call();
        lock.lock();
    }
}
