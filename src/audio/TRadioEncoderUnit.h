#pragma once

#include <cstdint>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "audio/TRadioStreamUnit.h"
#include "platform/audioengine/TAudioTypes.h"

// Re-encodes the sound of streams that are not saved byte for byte (Ogg, WMA, anything unknown) to MP3
// through the LAME command-line encoder, which writes "encoded_buffer.tmp" in the local data folder.
//
// The encoder hears the stream from the start of each track, but LAME only runs while a recording wants
// its output: until then the sound is kept in a spool file, and Record hands it to LAME (faster than real
// time) before the sound that follows. So listening costs no encoding, and a recording started in the
// middle of a track still gets the track from its beginning.
//
// A save only ever uses what the encoder wrote since it last started: the file is removed before each
// start, and an encoder that failed to start or to finish leaves nothing to save, so a stale or empty
// file never becomes a new track; such a save reports itself as failed.
//
// Threads: the user-interface thread only (playback start, title changes and saves all run there).
class TRadioEncoder
{
public:
    TRadioEncoder() = delete;

    // Starts encoding Channel when no encoder runs, with LAME at once when Recording, else deferred until
    // Record. A failure leaves no encoder; the saves that follow report it.
    static void StartEncoding(TAudioHandle Channel, bool Recording);
    // LAME starts on what the running encoder kept, and goes on with the sound as it plays.
    static void Record();
    // Stops a running encoder; its output is then complete.
    static void StopEncoding();
    // Moves the running encoder to another stream (after a reconnection).
    static void ChangeChannel(TAudioHandle Channel);
    static bool IsEncoding();
    // True once LAME runs for the current encoder on a recording's behalf.
    static bool IsRecording();

    // Save the encoder's output as ".mp3"; nothing while an encoder runs or when it was not recording.
    static TRecordingSave SaveTrack(const QString& RadiostationTitle, const QByteArray& MetaTags,
                                    const QDateTime& RecordStartTime);
    static TRecordingSave SaveStream(const QString& RadiostationTitle, const QDateTime& RecordStartTime);

    // "lame" --alt-preset standard - "<encoded_buffer.tmp>"
    static QString CommandLine();

private:
    enum class TOutcome
    {
        None,   // no recording asked for the last encoder's output
        Output, // the last encoder finished its output
        Failed  // a recording asked for it, but the encoder did not start or did not finish
    };

    static TRecordingSave Save(const QString& RadiostationTitle, const QByteArray& MetaTags,
                               const QDateTime& RecordStartTime);

    // Only touched by the user-interface thread.
    static TAudioHandle FEncoder;
    static bool FRecording;
    static TOutcome FOutcome;
};
