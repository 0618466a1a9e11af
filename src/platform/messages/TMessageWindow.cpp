#include "platform/messages/TMessageWindow.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <unordered_map>

#include <QMetaObject>
#include <QThread>

// What senders on any thread know of one receiver. The table and senders share it, so it outlives the
// receiver: a sender holds it, never the receiver itself, until it has handed its call over.
struct TMessageWindow::TReceiver
{
    explicit TReceiver(TMessageWindow* window) : Thread(window->thread()), Window(window) {}

    QThread* const Thread; // the receiver's thread, fixed for its life
    std::mutex Lock;
    // Guarded by Lock; set to null by the receiver's destructor on its own thread. A call is handed to
    // the receiver's event loop only under Lock, so it is queued before the receiver's end removes the
    // calls still queued for it, or not at all.
    TMessageWindow* Window;
};

namespace {

// Guards the table of live receivers; any thread may look a handle up.
std::mutex GWindowsLock;
std::unordered_map<HWND, std::shared_ptr<TMessageWindow::TReceiver>>& Receivers()
{
    static std::unordered_map<HWND, std::shared_ptr<TMessageWindow::TReceiver>> receivers;
    return receivers;
}
std::atomic<HWND> GNextHandle{1};

std::shared_ptr<TMessageWindow::TReceiver> FindReceiver(HWND window)
{
    std::lock_guard lock(GWindowsLock);
    auto it = Receivers().find(window);
    return it == Receivers().end() ? nullptr : it->second;
}

// Queues the call on the receiver's event loop; false when the receiver is gone. The call is destroyed
// unrun when the receiver goes before its turn.
template <typename TCall> bool QueueCall(TMessageWindow::TReceiver& receiver, TCall&& call)
{
    std::lock_guard lock(receiver.Lock);
    if (!receiver.Window)
        return false;
    QMetaObject::invokeMethod(receiver.Window, std::forward<TCall>(call), Qt::QueuedConnection);
    return true;
}

// The end of a sent call: signalled when the queued call is destroyed, after it ran or unrun.
class TSentCall
{
public:
    void Finish()
    {
        std::lock_guard lock(FLock);
        FFinished = true;
        FDone.notify_all();
    }
    void Wait()
    {
        std::unique_lock lock(FLock);
        FDone.wait(lock, [this] { return FFinished; });
    }

private:
    std::mutex FLock;
    std::condition_variable FDone;
    bool FFinished = false; // guarded by FLock
};

// Shared by the copies of one queued call only; finishes the sent call when the last copy is destroyed.
class TSentCallGuard
{
public:
    explicit TSentCallGuard(std::shared_ptr<TSentCall> call) : FCall(std::move(call)) {}
    ~TSentCallGuard() { FCall->Finish(); }
    TSentCallGuard(const TSentCallGuard&) = delete;
    TSentCallGuard& operator=(const TSentCallGuard&) = delete;

private:
    std::shared_ptr<TSentCall> FCall;
};

} // namespace

TMessageWindow::TMessageWindow(THandler handler, QObject* parent)
    : QObject(parent), FHandle(GNextHandle++), FHandler(std::move(handler)),
      FReceiver(std::make_shared<TReceiver>(this))
{
    std::lock_guard lock(GWindowsLock);
    Receivers().emplace(FHandle, FReceiver);
}

TMessageWindow::~TMessageWindow()
{
    {
        std::lock_guard lock(GWindowsLock);
        Receivers().erase(FHandle);
    }
    std::lock_guard lock(FReceiver->Lock);
    FReceiver->Window = nullptr;
}

void TMessageWindow::Dispatch(TMessage& message)
{
    if (FHandler)
        FHandler(message);
}

LRESULT SendMessage(HWND window, std::uint32_t msg, WPARAM wParam, LPARAM lParam)
{
    const std::shared_ptr<TMessageWindow::TReceiver> receiver = FindReceiver(window);
    if (!receiver)
        return 0;
    TMessage message{msg, wParam, lParam, 0};
    if (receiver->Thread == QThread::currentThread()) {
        // Only this thread destroys the receiver, so it cannot go while we look at it.
        if (TMessageWindow* target = receiver->Window)
            target->Dispatch(message);
        return message.Result;
    }
    auto sent = std::make_shared<TSentCall>();
    auto guard = std::make_shared<TSentCallGuard>(sent);
    // The message stays on this stack until the call has finished, whether it ran or was dropped.
    if (!QueueCall(*receiver, [&message, receiver, guard = std::move(guard)] {
            if (TMessageWindow* target = receiver->Window)
                target->Dispatch(message);
        }))
        return 0;
    sent->Wait();
    return message.Result;
}

bool PostMessage(HWND window, std::uint32_t msg, WPARAM wParam, LPARAM lParam)
{
    const std::shared_ptr<TMessageWindow::TReceiver> receiver = FindReceiver(window);
    return receiver && QueueCall(*receiver, [receiver, msg, wParam, lParam] {
               TMessage message{msg, wParam, lParam, 0};
               if (TMessageWindow* target = receiver->Window)
                   target->Dispatch(message);
           });
}
