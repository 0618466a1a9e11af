// A stand-in for the first instance: holds the mutex named by its first argument, listens for the window
// class of its second argument, and prints one line per forwarded message. Prints "ready" once it
// listens, "busy" (exit 2) when the mutex is held, "nolisten" (exit 3) when it cannot listen. Exits on
// its own after the lifetime in milliseconds given as third argument.

#include <cstdio>

#include <QCoreApplication>
#include <QTimer>

#include "platform/instance/TInstanceChannel.h"
#include "platform/instance/TNamedMutex.h"
#include "platform/messages/TMessageWindow.h"

namespace {

void PrintLine(const QString& line)
{
    std::fputs((line + "\n").toUtf8().constData(), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 4)
        return 1;
    TNamedMutex mutex;
    if (!mutex.Create(arguments[1])) {
        PrintLine("busy");
        return 2;
    }
    TMessageWindow window([](TMessage& message) {
        PrintLine(QString("received %1 %2 %3").arg(message.Msg).arg(message.WParam).arg(message.LParam));
    });
    TInstanceListener listener(window.Handle(), {WM_USER + 3});
    if (!listener.Listen(mutex, arguments[2])) {
        PrintLine("nolisten");
        return 3;
    }
    QTimer::singleShot(arguments[3].toInt(), &application, &QCoreApplication::quit);
    PrintLine("ready");
    return application.exec();
}
