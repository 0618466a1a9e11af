#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QObject>

// Window messages between threads of one process. A TMessageWindow is a receiver that belongs to the
// thread that created it (the user-interface thread for every window of the program) and is destroyed
// there; it never moves to another thread. Receivers are reached by handle, and a sender never touches
// a receiver from another thread: a message for a receiver that is gone, or that goes before its call
// runs, is dropped instead of crashing, and a waiting sender is released.

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using HWND = std::uintptr_t;

constexpr std::uint32_t WM_USER = 0x0400;

struct TMessage
{
    std::uint32_t Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;
};

class TMessageWindow : public QObject
{
    Q_OBJECT
public:
    // The handler runs on the thread that owns this receiver; it may set Result.
    using THandler = std::function<void(TMessage&)>;

    explicit TMessageWindow(THandler handler, QObject* parent = nullptr);
    ~TMessageWindow() override;

    HWND Handle() const { return FHandle; }
    // Runs the handler at once on the calling thread (direct dispatch).
    void Dispatch(TMessage& message);

    struct TReceiver; // what senders know of a receiver; outlives it

private:
    HWND FHandle;
    THandler FHandler;
    std::shared_ptr<TReceiver> FReceiver;
};

// Delivers the message and waits for the handler: directly when called on the receiver's thread,
// otherwise as a queued call that the receiver's event loop runs while the sender waits. Returns the
// handler's Result, or 0 when no receiver has this handle or it was destroyed before the call ran.
LRESULT SendMessage(HWND window, std::uint32_t msg, WPARAM wParam, LPARAM lParam);

// Queues the message for the receiver's event loop and returns at once; false when no receiver has
// this handle.
bool PostMessage(HWND window, std::uint32_t msg, WPARAM wParam, LPARAM lParam);
