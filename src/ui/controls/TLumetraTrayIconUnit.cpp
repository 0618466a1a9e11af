/*
 * Implements the tray icon, which picks one of three pictures by index and keeps its tooltip in
 * step with radio stream and audio file events. Both event handlers read the event kind from the
 * message's WParam and switch the picture and the tooltip; kinds they do not list are ignored.
 */
#include "ui/controls/TLumetraTrayIconUnit.h"

#include <QFileInfo>

#include "audio/TRadioStreamThreadUnit.h"
#include "core/LumetraMessages.h"

namespace {

// The tooltip shown while nothing plays.
const QString KProgramName = QStringLiteral("Kolvena");

} // namespace

TLumetraTrayIcon::TLumetraTrayIcon(const QList<QIcon>& pictures, QObject* owner)
    : QSystemTrayIcon(owner), FPictures(pictures)
{
    // FIconIndex starts at -1, and this sets the idle picture straight away.
    SetIconIndex(tpIdle);
    setToolTip(KProgramName);
}

void TLumetraTrayIcon::SetIconIndex(int index)
{
    // The index is stored even when it is out of range; the shown picture then stays as it was.
    FIconIndex = index;
    if (index >= 0 && index < FPictures.size())
        setIcon(FPictures.at(index));
}

void TLumetraTrayIcon::HandleMessage(const TMessage& message)
{
    if (message.Msg == WM_RADIO_STREAM_EVENT)
        HandleStreamEvent(message);
    else if (message.Msg == WM_AUDIO_FILE_EVENT)
        HandleFileEvent(message);
}

void TLumetraTrayIcon::HandleStreamEvent(const TMessage& message)
{
    switch (static_cast<TRadioStreamEventType>(message.WParam)) {
    case reStopped:
        setToolTip(KProgramName);
        SetIconIndex(tpIdle);
        break;
    case reTitleChanged:
        // The new title arrives as bytes in the message and is decoded as UTF-8.
        setToolTip(QString::fromUtf8(GetMessageAnsiString(message)));
        break;
    case reRecordingStart:
        // Recording start and end only switch the picture; the tooltip keeps the current title.
        SetIconIndex(tpRecording);
        break;
    case reRecordingEnd:
        SetIconIndex(tpPlaying);
        break;
    case rePlaying: {
        // The stream's metadata title is preferred, and the station title is used while the
        // metadata title is still empty.
        const QByteArray title = TRadioStreamThread::MetaTitle();
        setToolTip(title.isEmpty() ? TRadioStreamThread::StationTitle() : QString::fromUtf8(title));
        SetIconIndex(tpPlaying);
        break;
    }
    default:
        break;
    }
}

void TLumetraTrayIcon::HandleFileEvent(const TMessage& message)
{
    switch (static_cast<TAudioFileEventType>(message.WParam)) {
    case fePlaying:
        // The tooltip is the file name without its path and last extension, so
        // "/music/song.live.mp3" shows "song.live".
        setToolTip(QFileInfo(GetMessageString(message)).completeBaseName());
        SetIconIndex(tpPlaying);
        break;
    case feStopped:
        setToolTip(KProgramName);
        SetIconIndex(tpIdle);
        break;
    default:
        break;
    }
}
