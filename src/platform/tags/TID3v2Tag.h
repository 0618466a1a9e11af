#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// An ID3v2.4 tag, the block at the start of an MP3 or ADTS (AAC) file that music libraries read. Texts
// are stored as UTF-8; empty fields are left out.
class TID3v2Tag
{
public:
    QString Title;
    QString Artist;
    QString Album;
    // The recording time (TDRC), to the second; none when invalid.
    QDateTime RecordingTime;
    QString Comment;

    // The tag's bytes, to be placed before the audio.
    QByteArray ToBytes() const;
};
