#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "core/LumetraMessages.h"
#include "platform/audioengine/TAudioTypes.h"

class QThread;
class QTimer;
struct TRadioStreamWorkerJob;
struct TBufferMark;
struct TRecordingSave;

// Plays one internet radio stream at a time: a catalogue station through its PLS playlist from the
// stream server, or a plain stream address. Each connection attempt runs on a worker thread
// ("RadioStreamThread", at most one at a time) that downloads the playlist, opens a stream of the
// wanted bitrate, waits until the network buffer is more than three quarters full and then has the
// user-interface thread start playback; after that the engine plays and no worker exists. A stall or
// the end of the stream starts a countdown of five seconds and a reconnection, up to the allowed
// number of attempts. Title changes drive the recording (TRadioStream, TRadioEncoder).
//
// Every change is reported as WM_RADIO_STREAM_EVENT, sent synchronously to the event window.
//
// Threads: every operation is called on the user-interface thread (the application's main thread),
// which also owns all state below that is not atomic. The worker changes only the atomic fields and
// hands everything else over to the user-interface thread with a blocking call; the engine's sync
// procedures (sync thread) only queue their handling on the user-interface thread. So the
// user-interface thread must keep processing events; AbortAndWait does so while it waits.
class TRadioStreamThread
{
public:
    TRadioStreamThread() = delete;

    // On the user-interface thread, after the engine and TRadioStream are initialised.
    static void Initialize(HWND EventWindow);
    // Stops playback and waits for a running worker; does nothing when not initialised (a program that
    // ends before its main window was made).
    static void Finalize();

    // A request always wins over the ones before it: while a worker still runs, the worker is aborted
    // (what the recording mode demands is saved at once), reQueryPlay names the new request, and the new
    // request is played when the worker has ended. The station that plays or connects, asked for again
    // at the same bitrate while no other request waits, is left alone.
    static void Play(const QString& URL, bool IsURLToPlayList);
    // A catalogue station: "http://" + stream server + "/pls/" + decoded identifier, at Bitrate. An
    // identifier that cannot be decoded ends as a failed play (reQueryPlay, reError seStationUnavailable,
    // reStopped).
    static void PlayID(const QString& EncodedID, const QString& Bitrate);
    // Stops whatever plays, connects or waits to reconnect, saving what the recording mode demands. Every
    // stop of something ends in exactly one reStopped: sent at once, or, while the worker is still
    // connecting, by the worker after its reConnectionEnd 1.
    static void Stop();
    // Asks a running worker to stop and waits for it, processing events every 10 ms meanwhile.
    static void AbortAndWait();
    // 1.0 leaves the sound unchanged; above 1.0 amplifies.
    static void SetVolume(double Volume);
    // 0 ends recording (saving what the mode demands), 1 the current track, 2 the current and the
    // following tracks, 3 the stream from now. Nothing without a stream.
    static void SetRecordMode(std::uint8_t Mode);

    // The countdown's step (one second; after Initialize); tests whose subject is not the timing shorten it.
    static void SetReconnectInterval(std::chrono::milliseconds Interval);

    // Read on the user-interface thread.
    static TAudioHandle Channel() { return FChannel; }
    static bool IsConnecting() { return FIsConnecting; }
    static QString StationTitle() { return FStationTitle; }
    // The address being played or connected (a catalogue station's playlist address); empty when idle.
    static QString CurrentURL() { return FCurrentURL; }
    static QByteArray MetaTitle() { return FMetaTitle; }
    static std::uint32_t TitleTickCount() { return FTitleTickCount; }
    static std::uint8_t RecordMode() { return FRecordMode; }

private:
    friend struct TRadioStreamWorkerJob;

    // One request: a plain address, or a catalogue station's playlist address with its identifier and
    // bitrate. URL is empty for an identifier that cannot be decoded.
    struct TPlayRequest
    {
        QString URL;
        bool IsURLToPlayList = false;
        QByteArray EncodedID;
        QString Bitrate;
    };

    // Worker side.
    static void RunWorker(const TRadioStreamWorkerJob& Job);

    // User-interface side.
    static void PlayRequest(const TPlayRequest& Request);
    static bool IsCurrent(const TPlayRequest& Request);
    static void CreateWorker();
    static void StartPlayback(TAudioHandle Stream, bool IsReconnecting);
    static void EndAbortedRun();
    static void ReportStop();
    static void FinishRun(std::uint64_t Worker);
    static void SetSyncs(TAudioHandle Stream);
    static void HandleTitleChange(const QByteArray& Title, std::uint64_t CutPosition);
    static void StreamEnded(TAudioHandle Stream);
    static void StreamStalled(TAudioHandle Stream, bool Resumed);
    static bool IsNotAudio(TAudioHandle Stream);
    static void StartCountdown();
    static void StopCountdown();
    static bool IsCountdownRunning();
    static void CountdownTick();
    static void Fail(TRadioStreamErrorType Reason);
    static void CloseRecording();
    static void EndRecording(bool RestartEncoder);
    static void SaveRecording(bool AsTrack, std::uint64_t EndPosition, bool RestartEncoder);
    static void ReportSave(const TRecordingSave& Save);
    static void SaveCueSheet(const QString& AudioPath, const std::vector<TBufferMark>& Marks);
    static void RestartEncoder();
    static std::uint64_t PlayingPosition();
    static void FreeStream();
    static void ClearCurrent();
    static void Abort();
    static void SendQueryPlay(const TPlayRequest& Request);
    static void Send(TRadioStreamEventType Event, LPARAM Argument = 0);

    // Written on the user-interface thread and by the worker.
    static std::atomic<TAudioHandle> FChannel;
    static std::atomic<std::uint32_t> FChannelType;
    static std::atomic<bool> FNeedsEncoding;
    static std::atomic<bool> FIsRunning;
    static std::atomic<bool> FIsAborted;
    static std::atomic<bool> FIsConnecting;
    static std::atomic<std::uint32_t> FTitleTickCount;
    static std::atomic<std::uint8_t> FRecordMode;

    // Only touched by the user-interface thread.
    static HWND FEventWindow;
    static std::unique_ptr<QTimer> FReconnectTimer;
    static std::unique_ptr<QThread> FWorker;
    static std::uint64_t FWorkerNumber;
    static bool FIsReconnecting;
    static int FReconnectAttempts;
    // What the streams since the station's last sound brought their decoders without any sound: the
    // earlier connections, and the current one at its last stall or end.
    static std::uint64_t FSoundlessBytesBefore;
    static std::uint64_t FSoundlessBytesNow;
    static int FReconnectCountdown;
    static bool FIsURLToPlayList;
    static QString FCurrentURL;
    static QByteArray FCurrentEncodedID;
    static QString FCurrentBitrate;
    // Asked for while a worker ran; played when that worker has ended.
    static std::optional<TPlayRequest> FNextRequest;
    // The running worker's stop has been reported (reStopped sent).
    static bool FStopReported;
    static QString FStationTitle;
    static QByteArray FMetaTitle;
    static QDateTime FRecordStartTime;
    // The titles of a stretch recording (mode 3) and where in the recording buffer each began.
    struct TStretchTitle
    {
        std::uint64_t Position = 0;
        QByteArray Title;
    };
    static std::vector<TStretchTitle> FStretchTitles;
    static double FVolume;
    static TAudioHandle FVolumeEffect;
};
