/*
 * Static player for one file. Play stops any file and any radio playback, opens the file through
 * the shared engine, and attaches an end sync and a volume effect. Each change is reported to the
 * event window by a synchronous message.
 */
#include "audio/TAudioFileStreamUnit.h"

#include "audio/TAudioEngineUnit.h"
#include "audio/TRadioStreamThreadUnit.h"
#include "core/LumetraMessages.h"
#include "platform/messages/TMainThread.h"

std::atomic<TAudioHandle> TAudioFileStream::FChannel{0};
HWND TAudioFileStream::FEventWindow = 0;
double TAudioFileStream::FVolume = 0;
TAudioHandle TAudioFileStream::FVolumeEffect = 0;

void TAudioFileStream::Initialize(HWND EventWindow)
{
    FEventWindow = EventWindow;
}

void TAudioFileStream::Send(TAudioFileEventType Event, LPARAM Argument)
{
    SendMessage(FEventWindow, WM_AUDIO_FILE_EVENT, Event, Argument);
}

void TAudioFileStream::Play(const QString& FilePath)
{
    Stop();
    TRadioStreamThread::Stop();
    TAudioEngine& engine = GetAudioEngine();
    const TAudioHandle channel = engine.CreateFileStream(FilePath);
    // The UTF-16 buffer of the path is passed as the LPARAM. SendMessage is synchronous, so the
    // receiver reads the buffer while FilePath is still alive.
    const auto path = reinterpret_cast<LPARAM>(FilePath.utf16());
    if (channel == 0) {
        Send(fePlaying, path);
        Send(feFinished);
        return;
    }
    FChannel = channel;
    engine.SetSync(channel, TSyncKind::End, [](TAudioHandle, TAudioHandle Channel, std::uint32_t) {
        PostToMainThread([Channel] {
            // The sync fires on an engine thread. Comparing with the current FChannel on the main
            // thread drops a late end event from a file that has since been replaced or stopped.
            if (Channel == FChannel)
                Send(feFinished);
        });
    });
    FVolumeEffect = engine.AddVolumeEffect(channel, 1);
    engine.SetEffectParameters(FVolumeEffect, {0, static_cast<float>(FVolume)});
    engine.Play(channel, false);
    Send(fePlaying, path);
}

void TAudioFileStream::Stop()
{
    // exchange reads and clears the handle in one step, so a second Stop finds 0 and sends no
    // duplicate feStopped.
    const TAudioHandle channel = FChannel.exchange(0);
    if (channel == 0)
        return;
    GetAudioEngine().FreeStream(channel);
    FVolumeEffect = 0;
    Send(feStopped);
}

void TAudioFileStream::SetVolume(double Volume)
{
    if (Volume == FVolume)
        return;
    FVolume = Volume;
    if (FChannel != 0)
        SetVolumeEffectLevel(FVolumeEffect, Volume);
}
