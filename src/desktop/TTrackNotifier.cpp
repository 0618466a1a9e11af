/*
 * Sends each new title as an asynchronous Notify call and remembers the identifier the server
 * answers with, so the next call replaces that notification instead of adding one.
 */
#include "desktop/TTrackNotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include "core/TLumetraRegistrySettingsUnit.h"

TTrackNotifier::TTrackNotifier(QDBusConnection connection) : FConnection(std::move(connection)) {}

void TTrackNotifier::TitleChanged(const QString& streamTitle, const QString& station)
{
    if (streamTitle.isEmpty() || !TLumetraRegistrySettings::ShowTrackNotifications())
        return;
    QDBusMessage notify = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("kolvena")},
                            {QStringLiteral("category"), QStringLiteral("x-kolvena.track")}};
    constexpr std::int32_t KServerTimeout = -1;
    // Notify takes the application name, the identifier to replace (0 asks for a new one), icon,
    // summary, body, actions, hints and timeout. The body is HTML-escaped because servers may read
    // markup in it, and -1 leaves the timeout to the server.
    notify << QStringLiteral("Kolvena") << FLastId << QStringLiteral("kolvena") << streamTitle
           << station.toHtmlEscaped() << QStringList() << hints << KServerTimeout;
    // The watcher is parented to this notifier, so it is freed with the notifier if no answer
    // comes; otherwise it deletes itself once finished. An error reply leaves FLastId as it was.
    auto* watcher = new QDBusPendingCallWatcher(FConnection.asyncCall(notify), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        const QDBusPendingReply<std::uint32_t> reply = *call;
        if (reply.isValid())
            FLastId = reply.value();
        call->deleteLater();
    });
}
