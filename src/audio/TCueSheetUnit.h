#pragma once

#include <vector>

#include <QByteArray>
#include <QString>

// A cue sheet for a recording of a stretch of a stream: one track at the time of every title, so that a
// player or a splitter can show or cut the tracks later. Written beside the recording, in UTF-8.
class TCueSheet
{
public:
    // A track with this stream title ("artist - title" is split at the first " - ") that begins Seconds
    // into the recording. Tracks come in time order; one at the time of the track before replaces it.
    void AddTrack(double Seconds, const QByteArray& StreamTitle);
    bool IsEmpty() const { return FTracks.empty(); }

    // The sheet for the audio file named AudioFileName, the station as the performer of the whole.
    QByteArray ToText(const QString& AudioFileName, const QString& StationTitle) const;
    // Writes the sheet as AudioPath with the extension ".cue"; false when it cannot be written.
    bool SaveBeside(const QString& AudioPath, const QString& StationTitle) const;
    // Removes the sheet beside AudioPath when it was written for that file (its FILE names it); whether
    // one was removed.
    static bool RemoveBeside(const QString& AudioPath);

    // "mm:ss:ff", 75 frames a second, the minutes going past 99 when they must.
    static QString FormatTime(double Seconds);

private:
    struct TTrack
    {
        double Seconds = 0;
        QByteArray StreamTitle;
    };

    std::vector<TTrack> FTracks;
};
