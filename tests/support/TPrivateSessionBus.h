#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A private D-Bus session bus for one test: a dbus-daemon of its own (Debian's dbus-daemon package) that
// listens in a temporary folder, starts no services by itself and lets every client own any name. It is
// stopped on destruction. Use from one thread.
class TPrivateSessionBus
{
public:
    TPrivateSessionBus();
    ~TPrivateSessionBus();
    TPrivateSessionBus(const TPrivateSessionBus&) = delete;
    TPrivateSessionBus& operator=(const TPrivateSessionBus&) = delete;

    // Starts the daemon and waits (at most 10 s) for its address. False, with ErrorText(), on failure.
    bool Start();
    // What DBUS_SESSION_BUS_ADDRESS takes to reach this bus.
    QString Address() const { return FAddress; }
    QString ErrorText() const { return FErrorText; }

private:
    // Under /tmp itself: a socket's path must stay short (108 bytes), which a test's own TMPDIR may not.
    QTemporaryDir FFolder{QStringLiteral("/tmp/kolvena-bus-XXXXXX")};
    QProcess FDaemon;
    QString FAddress;
    QString FErrorText;
};
