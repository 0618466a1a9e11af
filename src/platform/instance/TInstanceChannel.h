#pragma once

#include <cstdint>

#include <QList>
#include <QObject>

#include "platform/messages/TMessageWindow.h"

class QLocalServer;
class QLocalSocket;
class TNamedMutex;

// The hand-over from a later start to the running instance. The running instance's main window listens
// on a local socket in the runtime folder named after the single-instance mutex and the window class; a
// later start connects and sends one window message, which the listener posts to its window.
//
// One connection carries one message of exactly 24 bytes: "KLVN", then the code (32 bits), WParam
// (64 bits) and LParam (64 bits, signed), little-endian. The listener answers one byte, 1 when it posted
// the message and 0 when it refused it, and closes. Anything else is dropped without an answer.

class TInstanceListener : public QObject
{
    Q_OBJECT
public:
    // Messages whose code is in `accepted` are posted to `window`; any other is refused. The parameters
    // come from another process, so a message whose parameters carry a pointer must never be accepted.
    TInstanceListener(HWND window, QList<std::uint32_t> accepted, QObject* parent = nullptr);

    // Starts listening on the thread that owns this object. Only the holder of the mutex may listen, so
    // false when `mutex` is not held; then an existing socket is left alone. A socket file left by a
    // crashed instance is replaced. False also when it already listens or the socket cannot be created.
    bool Listen(const TNamedMutex& mutex, const QString& windowClass);

private:
    void AcceptConnections();
    void ReadMessage(QLocalSocket* socket);

    QLocalServer* FServer;
    HWND FWindow;
    QList<std::uint32_t> FAccepted;
};

// Sends the message to the instance that listens for this mutex and window class and waits for its
// answer; each step (connect, write, answer) waits at most a second. False when no instance listens,
// it does not answer in time, or it refused the message.
bool PostToRunningInstance(const QString& mutexName, const QString& windowClass, std::uint32_t msg,
                           WPARAM wParam, LPARAM lParam);
