/*
 * Answers the root interface. The constant identity, desktop entry, accepted schemes and MIME
 * types come from here. Raising is passed to the front end through the service, and quitting goes
 * through the service so it is deferred until the reply has gone out.
 */
#include "desktop/TMprisRootAdaptor.h"

#include "desktop/IPlayerControl.h"
#include "desktop/TMprisService.h"

TMprisRootAdaptor::TMprisRootAdaptor(TMprisService* service)
    : QDBusAbstractAdaptor(service), FService(*service)
{}

bool TMprisRootAdaptor::CanRaise() const
{
    return FService.Control().CanRaise();
}

QString TMprisRootAdaptor::Identity() const
{
    return QStringLiteral("Kolvena");
}

QString TMprisRootAdaptor::DesktopEntry() const
{
    return QStringLiteral("kolvena");
}

QStringList TMprisRootAdaptor::SupportedUriSchemes() const
{
    // Lists only http and https, the same two schemes the service's OpenUri accepts.
    return {QStringLiteral("http"), QStringLiteral("https")};
}

QStringList TMprisRootAdaptor::SupportedMimeTypes() const
{
    return {QStringLiteral("audio/mpeg"),      QStringLiteral("audio/aac"),
            QStringLiteral("audio/aacp"),      QStringLiteral("audio/ogg"),
            QStringLiteral("application/ogg"), QStringLiteral("audio/x-ms-wma")};
}

void TMprisRootAdaptor::Raise()
{
    FService.Control().Raise();
}

void TMprisRootAdaptor::Quit()
{
    FService.Quit();
}
