#pragma once

#include <cstdint>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "platform/audioengine/TAudioTypes.h"

// Re-encodes the sound of streams that are not saved byte for byte (Ogg, WMA, anything unknown) to MP3
// through the LAME command-line encoder, which writes "encoded_buffer.tmp" in the local data folder.
//
// A save only ever uses what the encoder wrote since it last started: the file is removed before each
// start, and an encoder that failed to start or to finish leaves nothing to save, so a stale or empty
// file never becomes a new track.
//
// Threads: the user-interface thread only (playback start, title changes and saves all run there).
class TRadioEncoder
{
public:
    TRadioEncoder() = delete;

    // Starts encoding Channel when no encoder runs; a failure leaves no encoder and is not reported.
    static void StartEncoding(TAudioHandle Channel);
    // Stops a running encoder; its output is then complete.
    static void StopEncoding();
    // Moves the running encoder to another stream (after a reconnection).
    static void ChangeChannel(TAudioHandle Channel);
    static bool IsEncoding();

    // Save the encoder's output as ".mp3"; nothing while an encoder runs or when it has no output.
    static void SaveTrack(const QString& RadiostationTitle, const QByteArray& MetaTags,
                          const QDateTime& RecordStartTime);
    static void SaveStream(const QString& RadiostationTitle, const QDateTime& RecordStartTime);

    // "lame" --alt-preset standard - "<encoded_buffer.tmp>"
    static QString CommandLine();

private:
    static QByteArray TakeOutput();

    // Only touched by the user-interface thread.
    static TAudioHandle FEncoder;
    static bool FHasOutput; // the last encoder ran and finished well
};
