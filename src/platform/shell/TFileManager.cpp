#include "platform/shell/TFileManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QObject>
#include <QTimer>
#include <QUrl>

namespace {

constexpr char KService[] = "org.freedesktop.FileManager1";
constexpr char KPath[] = "/org/freedesktop/FileManager1";
constexpr char KInterface[] = "org.freedesktop.FileManager1";
// A file manager started by the bus for the call may take a while to answer.
constexpr int KCallTimeoutMs = 15000;

} // namespace

void ShowItemInFileManager(const QString& FilePath, QObject* Context, std::function<void(bool Shown)> Done)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Answered from the event loop, as the bus's answer would be.
        QTimer::singleShot(0, Context, [Done = std::move(Done)] { Done(false); });
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(KService), QString::fromLatin1(KPath),
                                       QString::fromLatin1(KInterface), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(FilePath).toString()} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, KCallTimeoutMs), Context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, Context,
                     [Done = std::move(Done)](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         Done(!finished->isError());
                     });
}
