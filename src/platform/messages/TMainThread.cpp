/*
 * Runs a callable on the thread that owns a Qt object, either waiting for it or queueing it, with
 * main-thread variants that target the application object and fall back to a direct call when none
 * exists.
 */
#include "platform/messages/TMainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

void RunOnThreadOf(QObject* Receiver, const std::function<void()>& Call)
{
    // A blocking queued call made from the receiver's own thread would wait on itself, so that
    // case calls directly.
    if (Receiver->thread() == QThread::currentThread())
        Call();
    else
        QMetaObject::invokeMethod(Receiver, Call, Qt::BlockingQueuedConnection);
}

void PostToThreadOf(QObject* Receiver, std::function<void()> Call)
{
    // Always queued, even from the receiver's own thread, so Call runs later from the event loop
    // and never inside the caller.
    QMetaObject::invokeMethod(Receiver, std::move(Call), Qt::QueuedConnection);
}

void RunOnMainThread(const std::function<void()>& Call)
{
    if (QCoreApplication* application = QCoreApplication::instance())
        RunOnThreadOf(application, Call);
    else
        Call();
}

void PostToMainThread(std::function<void()> Call)
{
    // Without an application there is no event loop to post to, so the call runs synchronously
    // before this returns.
    if (QCoreApplication* application = QCoreApplication::instance())
        PostToThreadOf(application, std::move(Call));
    else
        Call();
}
