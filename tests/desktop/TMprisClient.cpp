/*
 * Implements the test side of MPRIS for a panel-like caller. WaitForPlayer polls the bus's service
 * names and fixes FPlayerName. Call, GetAll and Get all send to whatever FPlayerName holds, so
 * WaitForPlayer has to succeed before them. AsMap unwraps the replies.
 */
#include "TMprisClient.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QThread>

namespace {

// Every call goes to this single object path, whichever name the player holds.
const QString KObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");

} // namespace

bool TMprisClient::WaitForPlayer()
{
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        QDBusConnectionInterface* bus = FConnection.interface();
        for (const QString& name : bus->registeredServiceNames().value()) {
            // Names owned by this client's own connection are skipped, so a name the test
            // registers here is never taken for the player.
            if (name.startsWith(KMprisName) && bus->serviceOwner(name).value() != FConnection.baseService()) {
                FPlayerName = name;
                return true;
            }
        }
        // Events of this thread run between the 20 ms polls until the 20 s deadline.
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    return false;
}

QDBusMessage TMprisClient::Call(const QString& interfaceName, const QString& method,
                                const QVariantList& arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(FPlayerName, KObjectPath, interfaceName, method);
    message.setArguments(arguments);
    // BlockWithGui keeps the event loop running while it waits. A timeout or a bus error comes
    // back as an error message, not as an exception.
    return FConnection.call(message, QDBus::BlockWithGui, 10000);
}

QVariantMap TMprisClient::GetAll(const QString& interfaceName)
{
    const QDBusMessage reply =
        Call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"), {interfaceName});
    // A failed call and an interface with no properties both give an empty map.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    QVariantMap properties = AsMap(reply.arguments().constFirst());
    // Metadata is a nested a{sv}, so it needs a second decoding.
    if (properties.contains(QStringLiteral("Metadata")))
        properties[QStringLiteral("Metadata")] = AsMap(properties.value(QStringLiteral("Metadata")));
    return properties;
}

QVariant TMprisClient::Get(const QString& interfaceName, const QString& property)
{
    // A missing property and a failed call both give an invalid QVariant.
    return GetAll(interfaceName).value(property);
}

QVariantMap TMprisClient::AsMap(const QVariant& value)
{
    // A QDBusVariant is unwrapped and decoded again. A QDBusArgument is demarshalled as a{sv}.
    // Anything else goes through toMap, which gives an empty map for non-map values.
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
        return AsMap(value.value<QDBusVariant>().variant());
    if (value.metaType() == QMetaType::fromType<QDBusArgument>())
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    return value.toMap();
}
