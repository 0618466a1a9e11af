#pragma once

#include <cstdint>

#include <QString>

#include "platform/messages/TMessageWindow.h"

// The artist and the title of a stream title "Artist - Title", split at the first " - "; a text
// without that separator, or with nothing on one side of it, is all title.
struct TTrackTitle
{
    QString Artist;
    QString Title;

    static TTrackTitle FromStreamTitle(const QString& streamTitle);
};

// What the player plays, as its playback and file events tell it: the state the desktop's media
// controls show. User-interface thread only.
class TNowPlaying
{
public:
    // A WM_RADIO_STREAM_EVENT or WM_AUDIO_FILE_EVENT as its handler receives it; other messages are
    // ignored. True when anything below changed.
    bool Apply(const TMessage& message);

    // Between a play request (or a file's start) and the stop.
    bool IsPlaying() const { return FIsPlaying; }
    // The stream's current title as received, or the file's name without folder and extension.
    QString StreamTitle() const { return FStreamTitle; }
    // The station's name from the stream's headers; empty for a file or until the stream plays.
    QString Station() const { return FStation; }
    // The stream address (a catalogue station's playlist address) or the file's URL.
    QString Url() const { return FUrl; }
    // Grows with every play request, file and title change: a track's identity.
    std::uint32_t TrackNumber() const { return FTrackNumber; }

private:
    bool ApplyStreamEvent(const TMessage& message);
    bool ApplyFileEvent(const TMessage& message);
    // The station's name and address as the stream playback has them; true when they changed.
    bool ReadStream();
    void Start(const QString& url);
    void Clear();

    bool FIsPlaying = false;
    QString FStreamTitle;
    QString FStation;
    QString FUrl;
    std::uint32_t FTrackNumber = 0;
};
