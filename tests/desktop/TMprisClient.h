#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

inline const QString KMprisName = QStringLiteral("org.mpris.MediaPlayer2.kolvena");
inline const QString KRootInterface = QStringLiteral("org.mpris.MediaPlayer2");
inline const QString KPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

// A media controller on a test's bus, as a panel applet is: it finds a Kolvena player and calls it.
// Every wait is bounded and processes this thread's events meanwhile.
class TMprisClient
{
public:
    explicit TMprisClient(QDBusConnection connection) : FConnection(std::move(connection)) {}

    // Waits (at most 20 s) for a player of another client on the bus, under KMprisName or a name that
    // starts with it, and addresses the calls below to it.
    bool WaitForPlayer();
    QString PlayerName() const { return FPlayerName; }

    // Calls a method of the player's object and waits (at most 10 s) for the answer.
    QDBusMessage Call(const QString& interfaceName, const QString& method,
                      const QVariantList& arguments = {});
    // Every property of the interface, Metadata decoded into a map.
    QVariantMap GetAll(const QString& interfaceName);
    QVariant Get(const QString& interfaceName, const QString& property);

    // Turns what the bus delivers inside a variant (a{sv} as a QDBusArgument) into a map.
    static QVariantMap AsMap(const QVariant& value);

private:
    QDBusConnection FConnection;
    QString FPlayerName;
};
