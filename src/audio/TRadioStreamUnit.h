#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>

#include "audio/TTakenAudioUnit.h"

// What became of a save: nothing to save (no path, not failed), saved (a path), saved under a fallback
// name (a path, failed) or lost (no path, failed).
struct TRecordingSave
{
    QString Path;
    bool Failed = false;
};

// A place in the recording buffer whose time in the audio that TakeBuffer returns is asked for.
struct TBufferMark
{
    std::uint64_t Position = 0;
    // Filled in by TakeBuffer: the sound before the mark, in seconds (0 for a mark before the audio).
    double Seconds = 0;
};

// The recording buffer and the saving of recorded files.
//
// The buffer ("buffer.tmp" in the local data folder) holds a copy of the stream bytes as they arrive
// from the network, since the last point that was taken out of it. Every byte ever written has a
// position that keeps counting across connections, so that the playback class can name the byte where
// a title changed (a position of the current connection) even while the network has already delivered
// more. MP3 and AAC bytes are taken out on frame boundaries, and only whole frames are saved.
//
// Threads: Write runs on the engine's network thread of the playing stream; everything else runs on the
// user-interface thread or the stream worker. The buffer and its positions are guarded by FLock, which
// is held only for short steps, so that the network thread never waits long; FTakeLock makes the
// operations that take, clear or cut the buffer (all but Write and the position readers) one at a time.
class TRadioStream
{
public:
    using TSaveEvent = std::function<void(const QString& FilePath)>;

    TRadioStream() = delete;

    // Once per process (later calls do nothing): creates the local data folder and an empty buffer.
    static void Initialize();
    // Closes the buffer; the file stays on disk.
    static void Finalize();

    // Appends Count bytes; returns the bytes written. With a Limit, a buffer that grows past it keeps
    // only its newer half, so that a long stretch without title changes cannot fill the disk.
    static int Write(const char* Buffer, int Count, std::uint64_t Limit = 0);
    // The bytes written from now on are the first of a new connection.
    static void BeginConnection();
    // Drops the bytes of the connection that began last (it did not open as a stream).
    static void AbandonConnection();
    // The buffer position of a byte position of the current connection.
    static std::uint64_t ConnectionPosition(std::uint64_t StreamPosition);
    // The position after the last byte written.
    static std::uint64_t EndPosition();

    // Takes the bytes before Position out of the buffer and returns the whole frames among them. For
    // MP3 and AAC a frame that Position cuts goes whole to the side that holds more of it. The bytes are
    // mapped and scanned while Write goes on into a new file. Marks, for MP3 and AAC, get their times in
    // the returned audio, to the frame; for other types they are left alone.
    static TTakenAudio TakeBuffer(std::uint64_t Position, std::uint32_t AudioFormat,
                                  std::vector<TBufferMark>* Marks = nullptr);
    // Empties the buffer.
    static void ClearBuffer();

    // Save Audio into the music folder: as "artist - title" when the track title has " - ", else as
    // "station @ start - end" (SaveStream always), with an ID3v2.4 tag before the audio (title and artist
    // split from the track title, the station as album, the start time, the comment) and, except in AAC
    // (ADTS) files, an ID3v1 tag after it. Nothing is saved without audio.
    static TRecordingSave SaveTrack(const QString& RadiostationTitle, const QByteArray& MetaTags,
                                    const QDateTime& RecordStartTime, std::uint32_t AudioFormat,
                                    const TTakenAudio& Audio);
    static TRecordingSave SaveStream(const QString& RadiostationTitle, const QDateTime& RecordStartTime,
                                     std::uint32_t AudioFormat, const TTakenAudio& Audio);

    // The save shared with the encoder. MetaTags may be empty (a stream file). A file that cannot be
    // written under its name (folder or name refused, disk full) is written as "Recording @ start - end"
    // into the music folder, or else into the local data folder; the failure goes to the log.
    static TRecordingSave SaveFile(const QString& RadiostationTitle, const QByteArray& MetaTags,
                                   const QDateTime& RecordStartTime, const QString& Extension,
                                   const TTakenAudio& Audio);

    // Set by the window that shows saved files; called on the thread that saves.
    static TSaveEvent OnBeforeSave;
    static TSaveEvent OnSave;

private:
    static void Recreate();
    static void KeepNewest(qint64 Bytes);

    static std::mutex FTakeLock;
    static std::mutex FLock;
    // Guarded by FLock.
    static std::unique_ptr<QFile> FBuffer;
    static std::uint64_t FFirstPosition;
    static std::uint64_t FConnectionStart;
};
