#pragma once

#include <QIcon>
#include <QList>
#include <QSystemTrayIcon>

#include "platform/messages/TMessageWindow.h"

// The tray icon: its picture shows whether the player is idle (0), playing (1) or recording (2), and
// its hint the current stream title or file name. The main window hands it the playback and file
// events. User-interface thread only.
class TLumetraTrayIcon : public QSystemTrayIcon
{
    Q_OBJECT
public:
    enum TTrayPicture
    {
        tpIdle = 0,
        tpPlaying = 1,
        tpRecording = 2,
    };

    // The three pictures in the order of TTrayPicture.
    TLumetraTrayIcon(const QList<QIcon>& pictures, QObject* owner);

    int IconIndex() const { return FIconIndex; }
    void SetIconIndex(int index);

    // WM_RADIO_STREAM_EVENT and WM_AUDIO_FILE_EVENT; other messages are ignored.
    void HandleMessage(const TMessage& message);

private:
    void HandleStreamEvent(const TMessage& message);
    void HandleFileEvent(const TMessage& message);

    QList<QIcon> FPictures;
    int FIconIndex = -1;
};
