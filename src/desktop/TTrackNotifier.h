#pragma once

#include <cstdint>

#include <QDBusConnection>
#include <QObject>
#include <QString>

// A desktop notification (org.freedesktop.Notifications) at every change of the stream's track title,
// while the ShowTrackNotifications setting is on (it is read at every change). Each notification
// replaces the previous one, so they never pile up. Calls do not wait for the notification server.
// User-interface thread only.
class TTrackNotifier : public QObject
{
    Q_OBJECT
public:
    explicit TTrackNotifier(QDBusConnection connection);

    // The title as summary, the station's name as body.
    void TitleChanged(const QString& streamTitle, const QString& station);

private:
    QDBusConnection FConnection;
    // The server's identifier of the last notification shown; 0 before the first answer.
    std::uint32_t FLastId = 0;
};
