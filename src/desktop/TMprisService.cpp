/*
 * Serves the MPRIS object. The constructor attaches both adaptors as children, exports them and
 * claims a bus name; Refresh sends anything only once a name has been claimed. Status and metadata
 * are read live from the shared TNowPlaying, and transport calls check that state before asking
 * the front end's control. Refresh compares the current player properties with the last set it
 * recorded and signals only the differences, so the constructor records a starting set for which
 * nothing is sent.
 */
#include "desktop/TMprisService.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QLoggingCategory>
#include <QTimer>
#include <QUrl>

#include "desktop/IPlayerControl.h"
#include "desktop/TMprisPlayerAdaptor.h"
#include "desktop/TMprisRootAdaptor.h"
#include "desktop/TNowPlaying.h"

Q_LOGGING_CATEGORY(lcMpris, "kolvena.mpris")

const QString TMprisService::KServiceName = QStringLiteral("org.mpris.MediaPlayer2.kolvena");
const QString TMprisService::KObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");

namespace {

const QString KPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
// The highest volume factor accepted from the bus; 1.0 is full volume.
constexpr double KMaxVolumeFactor = 4.0;

} // namespace

TMprisService::TMprisService(IPlayerControl& control, const TNowPlaying& nowPlaying,
                             QDBusConnection connection)
    : FControl(control), FNowPlaying(nowPlaying), FConnection(std::move(connection))
{
    // The adaptors are children of this object and are deleted with it. They must exist before
    // registerObject so that ExportAdaptors finds them.
    new TMprisRootAdaptor(this);
    new TMprisPlayerAdaptor(this);
    // A failed export leaves FServiceName empty, so Refresh never signals and ServiceName reports
    // no service.
    if (!FConnection.registerObject(KObjectPath, this, QDBusConnection::ExportAdaptors)) {
        qCWarning(lcMpris) << "the media player object could not be exported:"
                           << FConnection.lastError().message();
        return;
    }
    // For process id 4242 the fallback name is KServiceName followed by ".instance4242".
    const QString ownInstance =
        KServiceName + QStringLiteral(".instance") + QString::number(QCoreApplication::applicationPid());
    // The plain name is tried first; the first name the bus grants is kept, and the other is then
    // not requested.
    for (const QString& name : {KServiceName, ownInstance}) {
        if (FConnection.registerService(name)) {
            FServiceName = name;
            break;
        }
    }
    if (FServiceName.isEmpty())
        qCWarning(lcMpris) << "no media player name could be taken on the session bus";
    // The starting set; without it the first Refresh would report every property as changed.
    FSentProperties = PlayerProperties();
}

TMprisService::~TMprisService()
{
    // Releases the name before removing the object, the reverse of the order of construction.
    if (!FServiceName.isEmpty())
        FConnection.unregisterService(FServiceName);
    FConnection.unregisterObject(KObjectPath);
}

QString TMprisService::PlaybackStatus() const
{
    return FNowPlaying.IsPlaying() ? QStringLiteral("Playing") : QStringLiteral("Stopped");
}

// Without a track title the station's name stands in as the title, so that a panel shows what plays.
QVariantMap TMprisService::Metadata() const
{
    // When stopped the map is empty, which clients read as no track.
    if (!FNowPlaying.IsPlaying())
        return {};
    // Stream title "Band - Song" at station S gives title Song, artist [Band] and album S. A title
    // without " - " is used whole as the title, and an empty title falls back to S.
    const TTrackTitle track = TTrackTitle::FromStreamTitle(FNowPlaying.StreamTitle());
    QVariantMap metadata;
    // The trackid follows TNowPlaying's track counter, which grows on every start and every title
    // change, so clients see each as a new track.
    metadata.insert(QStringLiteral("mpris:trackid"),
                    QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/kolvena/track/") +
                                                        QString::number(FNowPlaying.TrackNumber()))));
    metadata.insert(QStringLiteral("xesam:title"),
                    track.Title.isEmpty() ? FNowPlaying.Station() : track.Title);
    if (!track.Artist.isEmpty())
        metadata.insert(QStringLiteral("xesam:artist"), QStringList{track.Artist});
    if (!FNowPlaying.Station().isEmpty())
        metadata.insert(QStringLiteral("xesam:album"), FNowPlaying.Station());
    if (!FNowPlaying.Url().isEmpty())
        metadata.insert(QStringLiteral("xesam:url"), FNowPlaying.Url());
    return metadata;
}

QVariantMap TMprisService::PlayerProperties() const
{
    // CanGoPrevious mirrors CanGoNext here too, as it does in the adaptor.
    return {
        {QStringLiteral("PlaybackStatus"), PlaybackStatus()},
        {QStringLiteral("Metadata"), Metadata()},
        {QStringLiteral("Volume"), FControl.VolumeFactor()},
        {QStringLiteral("CanGoNext"), FControl.CanGoNext()},
        {QStringLiteral("CanGoPrevious"), FControl.CanGoNext()},
    };
}

void TMprisService::Refresh()
{
    // With no bus name held, nothing is sent and the recorded set is not updated.
    if (FServiceName.isEmpty())
        return;
    const QVariantMap properties = PlayerProperties();
    QVariantMap changed;
    // A key missing from the recorded set reads as an invalid QVariant and so counts as changed.
    for (auto property = properties.cbegin(); property != properties.cend(); ++property) {
        if (FSentProperties.value(property.key()) != property.value())
            changed.insert(property.key(), property.value());
    }
    // The new values become the recorded set before the send, whether or not anything changed.
    FSentProperties = properties;
    if (changed.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(
        KObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    // PropertiesChanged carries the interface name, the changed values and an empty list of
    // invalidated names.
    signal << KPlayerInterface << changed << QStringList();
    FConnection.send(signal);
}

void TMprisService::Play()
{
    // Play while playing does nothing, which keeps Resume's precondition that nothing plays.
    if (!FNowPlaying.IsPlaying())
        FControl.Resume();
}

void TMprisService::Pause()
{
    if (FNowPlaying.IsPlaying())
        FControl.StopPlayback();
}

void TMprisService::PlayPause()
{
    if (FNowPlaying.IsPlaying())
        FControl.StopPlayback();
    else
        FControl.Resume();
}

// Stop is passed on even when nothing plays.
void TMprisService::Stop()
{
    FControl.StopPlayback();
}

void TMprisService::Next()
{
    // Next and Previous are both gated on CanGoNext, the one flag that answers for both
    // directions.
    if (FControl.CanGoNext())
        FControl.Next();
}

void TMprisService::Previous()
{
    if (FControl.CanGoNext())
        FControl.Previous();
}

void TMprisService::OpenUri(const QString& uri)
{
    const QUrl url(uri, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && !url.host().isEmpty() &&
        (scheme == QLatin1String("http") || scheme == QLatin1String("https"))) {
        FControl.OpenStreamAddress(uri);
        return;
    }
    // Adaptors' calls carry their context on the object they belong to.
    if (calledFromDBus())
        sendErrorReply(QDBusError::InvalidArgs,
                       QStringLiteral("Not a stream address (http or https): ") + uri);
}

void TMprisService::Quit()
{
    // Deferring the quit to the event loop lets the D-Bus reply go out before the front end quits,
    // as IPlayerControl requires.
    QTimer::singleShot(0, this, [this] { FControl.Quit(); });
}

void TMprisService::SetVolume(double factor)
{
    // A NaN factor would pass through std::clamp unchanged, so it is dropped here.
    if (std::isnan(factor))
        return;
    FControl.SetVolumeFactor(std::clamp(factor, 0.0, KMaxVolumeFactor));
    // Announces the new Volume at once, since a volume change brings no playback event.
    Refresh();
}
