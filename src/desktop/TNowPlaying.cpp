/*
 * Keeps the now-playing state up to date from the front end's playback messages. Apply routes
 * stream and file events, and each handler returns whether anything a client sees has changed.
 * Start and Clear reset the fields together. A stream's station and address are read from the
 * stream thread's shared getters rather than from the message.
 */
#include "desktop/TNowPlaying.h"

#include <QFileInfo>
#include <QUrl>

#include "audio/TRadioStreamThreadUnit.h"
#include "core/LumetraMessages.h"

TTrackTitle TTrackTitle::FromStreamTitle(const QString& streamTitle)
{
    // "A - B - C" splits at the first separator into artist A and title "B - C". A text with an
    // empty side of the separator stays whole as the title, with no artist.
    const QString text = streamTitle.trimmed();
    const qsizetype separator = text.indexOf(QLatin1String(" - "));
    if (separator < 0)
        return {{}, text};
    const QString artist = text.left(separator).trimmed();
    const QString title = text.mid(separator + 3).trimmed();
    if (artist.isEmpty() || title.isEmpty())
        return {{}, text};
    return {artist, title};
}

bool TNowPlaying::Apply(const TMessage& message)
{
    if (message.Msg == WM_RADIO_STREAM_EVENT)
        return ApplyStreamEvent(message);
    if (message.Msg == WM_AUDIO_FILE_EVENT)
        return ApplyFileEvent(message);
    return false;
}

bool TNowPlaying::ApplyStreamEvent(const TMessage& message)
{
    switch (static_cast<TRadioStreamEventType>(message.WParam)) {
    case reQueryPlay: {
        // A query for a direct stream address carries that address as its string id; for other
        // kinds of id, the thread's current address is used.
        const TPlayQueryRecord query = GetPlayQueryRecord(message);
        // A catalogue station's playlist address is known once its connection has begun.
        Start(query.IDType == pqStreamURL ? QString::fromUtf8(query.StringID)
                                          : TRadioStreamThread::CurrentURL());
        return true;
    }
    case rePlaying:
        return ReadStream();
    case reTitleChanged:
        // The first title comes just before rePlaying, with the station's name already read.
        ReadStream();
        FStreamTitle = QString::fromUtf8(GetMessageAnsiString(message));
        // Every title event bumps the track number and reports a change, so the trackid differs
        // even when the same title repeats.
        ++FTrackNumber;
        return true;
    case reStopped:
        // A stop while already stopped reports no change, so no duplicate signal follows.
        if (!FIsPlaying)
            return false;
        Clear();
        return true;
    default:
        return false;
    }
}

bool TNowPlaying::ApplyFileEvent(const TMessage& message)
{
    switch (static_cast<TAudioFileEventType>(message.WParam)) {
    case fePlaying: {
        const QString path = GetMessageString(message);
        Start(QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded()));
        FStreamTitle = QFileInfo(path).completeBaseName();
        return true;
    }
    case feStopped:
        if (!FIsPlaying)
            return false;
        Clear();
        return true;
    default:
        return false;
    }
}

bool TNowPlaying::ReadStream()
{
    const QString station = TRadioStreamThread::StationTitle();
    const QString url = TRadioStreamThread::CurrentURL();
    // Returns false when neither value changed, so a repeated rePlaying sends nothing.
    if (station == FStation && url == FUrl)
        return false;
    FStation = station;
    FUrl = url;
    return true;
}

void TNowPlaying::Start(const QString& url)
{
    FIsPlaying = true;
    FStreamTitle.clear();
    FStation.clear();
    FUrl = url;
    // Each new playback bumps the track counter, giving it a fresh trackid.
    ++FTrackNumber;
}

void TNowPlaying::Clear()
{
    FIsPlaying = false;
    FStreamTitle.clear();
    FStation.clear();
    // The track counter is left alone, so a later start continues the count.
    FUrl.clear();
}
