/*
 * Forwards each property read and method call arriving on the Player interface to the service.
 * Volume and next-station reads go straight to the front end's control through it.
 */
#include "desktop/TMprisPlayerAdaptor.h"

#include "desktop/IPlayerControl.h"
#include "desktop/TMprisService.h"

TMprisPlayerAdaptor::TMprisPlayerAdaptor(TMprisService* service)
    : QDBusAbstractAdaptor(service), FService(*service)
{}

QString TMprisPlayerAdaptor::PlaybackStatus() const
{
    return FService.PlaybackStatus();
}

QVariantMap TMprisPlayerAdaptor::Metadata() const
{
    return FService.Metadata();
}

double TMprisPlayerAdaptor::Volume() const
{
    return FService.Control().VolumeFactor();
}

// Writes go through the service, so the factor is limited and a PropertiesChanged follows; reads
// skip the service.
void TMprisPlayerAdaptor::SetVolume(double volume)
{
    FService.SetVolume(volume);
}

bool TMprisPlayerAdaptor::CanGoNext() const
{
    return FService.Control().CanGoNext();
}

void TMprisPlayerAdaptor::Next()
{
    FService.Next();
}

void TMprisPlayerAdaptor::Previous()
{
    FService.Previous();
}

void TMprisPlayerAdaptor::Pause()
{
    FService.Pause();
}

void TMprisPlayerAdaptor::PlayPause()
{
    FService.PlayPause();
}

void TMprisPlayerAdaptor::Stop()
{
    FService.Stop();
}

void TMprisPlayerAdaptor::Play()
{
    FService.Play();
}

// Seek and SetPosition accept the call and do nothing, in line with CanSeek reading false.
void TMprisPlayerAdaptor::Seek(qlonglong) {}

void TMprisPlayerAdaptor::SetPosition(const QDBusObjectPath&, qlonglong) {}

void TMprisPlayerAdaptor::OpenUri(const QString& uri)
{
    FService.OpenUri(uri);
}
