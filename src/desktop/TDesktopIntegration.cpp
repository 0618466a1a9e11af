/*
 * Wires the desktop side together. Without a session bus the constructor logs once and leaves the
 * MPRIS service and the notifier unset, and every later call checks for the service before it uses
 * either. Each event first updates the now-playing state; only a real change reaches the bus, and
 * a title change also raises a notification.
 */
#include "desktop/TDesktopIntegration.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QLoggingCategory>

#include "core/LumetraMessages.h"
#include "desktop/TMprisService.h"
#include "desktop/TTrackNotifier.h"

Q_LOGGING_CATEGORY(lcDesktop, "kolvena.desktop")

TDesktopIntegration::TDesktopIntegration(IPlayerControl& control)
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCInfo(lcDesktop).noquote() << "no session bus: no media controls or track notifications (" +
                                           bus.lastError().message() + ")";
        return;
    }
    FMpris = std::make_unique<TMprisService>(control, FNowPlaying, bus);
    FNotifier = std::make_unique<TTrackNotifier>(bus);
}

TDesktopIntegration::~TDesktopIntegration() = default;

void TDesktopIntegration::HandleMessage(const TMessage& message)
{
    // FNotifier is created only together with FMpris, so the FMpris check also covers the notifier
    // used below.
    if (!FNowPlaying.Apply(message) || !FMpris)
        return;
    FMpris->Refresh();
    if (message.Msg == WM_RADIO_STREAM_EVENT && message.WParam == reTitleChanged)
        FNotifier->TitleChanged(FNowPlaying.StreamTitle(), FNowPlaying.Station());
}

void TDesktopIntegration::Refresh()
{
    if (FMpris)
        FMpris->Refresh();
}

QString TDesktopIntegration::MprisServiceName() const
{
    return FMpris ? FMpris->ServiceName() : QString();
}
