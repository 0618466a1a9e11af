#pragma once

#include <atomic>

#include <QString>

#include "platform/audioengine/TAudioTypes.h"
#include "core/LumetraMessages.h"

// Plays one audio file from disk (the recorded files). Starting a file stops the radio and starting
// the radio stops the file. Events go to the event window as WM_AUDIO_FILE_EVENT: fePlaying (the path),
// feStopped, and feFinished when the file has played to its end or could not be opened.
//
// Threads: every operation runs on the user-interface thread (the application's main thread); the
// engine's end sync only queues feFinished there.
class TAudioFileStream
{
public:
    TAudioFileStream() = delete;

    static void Initialize(HWND EventWindow);
    static void Play(const QString& FilePath);
    // Closes the file and sends feStopped; nothing when no file is open.
    static void Stop();
    // 1.0 leaves the sound unchanged; a level set while no file is open applies to the next file.
    static void SetVolume(double Volume);

    // The open file's stream (0 when none), for seeking. Stays set after the file has finished.
    static TAudioHandle Channel() { return FChannel; }

private:
    static void Send(TAudioFileEventType Event, LPARAM Argument = 0);

    // Written on the user-interface thread; atomic so that any thread may read it.
    static std::atomic<TAudioHandle> FChannel;
    // Only touched by the user-interface thread.
    static HWND FEventWindow;
    static double FVolume;
    static TAudioHandle FVolumeEffect;
};
