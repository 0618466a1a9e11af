#include "platform/messages/TMessageWindow.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

#include <QMetaObject>
#include <QPointer>
#include <QThread>

namespace {

// Guards the table of live receivers; any thread may look a handle up.
std::mutex GWindowsLock;
std::unordered_map<HWND, QPointer<TMessageWindow>>& Windows()
{
    static std::unordered_map<HWND, QPointer<TMessageWindow>> windows;
    return windows;
}
std::atomic<HWND> GNextHandle{1};

QPointer<TMessageWindow> FindWindow(HWND window)
{
    std::lock_guard lock(GWindowsLock);
    auto it = Windows().find(window);
    return it == Windows().end() ? nullptr : it->second;
}

} // namespace

TMessageWindow::TMessageWindow(THandler handler, QObject* parent)
    : QObject(parent), FHandle(GNextHandle++), FHandler(std::move(handler))
{
    std::lock_guard lock(GWindowsLock);
    Windows().emplace(FHandle, this);
}

TMessageWindow::~TMessageWindow()
{
    std::lock_guard lock(GWindowsLock);
    Windows().erase(FHandle);
}

void TMessageWindow::Dispatch(TMessage& message)
{
    if (FHandler)
        FHandler(message);
}

LRESULT SendMessage(HWND window, std::uint32_t msg, WPARAM wParam, LPARAM lParam)
{
    QPointer<TMessageWindow> target = FindWindow(window);
    if (!target)
        return 0;
    TMessage message{msg, wParam, lParam, 0};
    if (target->thread() == QThread::currentThread()) {
        target->Dispatch(message);
        return message.Result;
    }
    // If the receiver is destroyed before the call runs, Qt drops the call and releases the sender.
    QMetaObject::invokeMethod(
        target.data(), [&message, target] { if (target) target->Dispatch(message); },
        Qt::BlockingQueuedConnection);
    return message.Result;
}

bool PostMessage(HWND window, std::uint32_t msg, WPARAM wParam, LPARAM lParam)
{
    QPointer<TMessageWindow> target = FindWindow(window);
    if (!target)
        return false;
    QMetaObject::invokeMethod(
        target.data(),
        [target, msg, wParam, lParam] {
            TMessage message{msg, wParam, lParam, 0};
            if (target)
                target->Dispatch(message);
        },
        Qt::QueuedConnection);
    return true;
}
