#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QVariantMap>

class IPlayerControl;
class TNowPlaying;

// The player on the session bus as an MPRIS 2 media player (org.mpris.MediaPlayer2 and its Player
// interface at /org/mpris/MediaPlayer2), so that media keys, panel applets and lock screens show and
// drive it. It serves what TNowPlaying holds and passes requests to the front end's IPlayerControl;
// Refresh sends org.freedesktop.DBus.Properties.PropertiesChanged with every player property that
// changed since the last one sent. User-interface thread only (the bus's calls arrive there).
class TMprisService : public QObject, protected QDBusContext
{
    Q_OBJECT
public:
    static const QString KServiceName; // org.mpris.MediaPlayer2.kolvena
    static const QString KObjectPath;  // /org/mpris/MediaPlayer2

    // Exports itself on the connection under KServiceName; when another player of ours holds that name,
    // under KServiceName + ".instance" + the process id, as MPRIS asks of a second instance.
    TMprisService(IPlayerControl& control, const TNowPlaying& nowPlaying, QDBusConnection connection);
    ~TMprisService() override;

    // The bus name held; empty when neither name could be taken (nothing is then served).
    QString ServiceName() const { return FServiceName; }
    void Refresh();

    // For the adaptors.
    IPlayerControl& Control() const { return FControl; }
    const TNowPlaying& NowPlaying() const { return FNowPlaying; }
    QString PlaybackStatus() const;
    QVariantMap Metadata() const;
    void Play();
    void Pause();
    void PlayPause();
    void Stop();
    void Next();
    void Previous();
    // An address that is not http or https changes nothing; a caller on the bus gets InvalidArgs.
    void OpenUri(const QString& uri);
    // Ends the program once the current call has been answered.
    void Quit();
    // Limits the factor to 0.0..4.0 first; ignores a value that is not a number.
    void SetVolume(double factor);

private:
    // The Player interface's properties that PropertiesChanged reports (Position never is).
    QVariantMap PlayerProperties() const;

    IPlayerControl& FControl;
    const TNowPlaying& FNowPlaying;
    QDBusConnection FConnection;
    QString FServiceName;
    QVariantMap FSentProperties;
};
