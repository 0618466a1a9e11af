/*
 * Runs the radio player as a small state machine of static members, driven from the user-interface
 * thread. PlayRequest either queues a request behind a running worker or resets the state and
 * calls CreateWorker. The worker connects through TRadioStreamConnection, waits for the buffer,
 * and then hands its result to the user-interface thread in one blocking call, which starts
 * playback or fails and then calls FinishRun. Sync callbacks post title changes, ends and stalls
 * back to that thread. Stalls and ends start the countdown whose last tick creates a reconnecting
 * worker. Title changes and SetRecordMode cut, save or discard the recording buffer, depending on
 * FRecordMode.
 */
#include "audio/TRadioStreamThreadUnit.h"

#include <thread>

#include <QCoreApplication>
#include <QDebug>
#include <QThread>
#include <QTimer>

#include "audio/TAudioEngineUnit.h"
#include "audio/TAudioFileStreamUnit.h"
#include "audio/TCueSheetUnit.h"
#include "audio/TRadioEncoderUnit.h"
#include "audio/TRadioStreamConnectionUnit.h"
#include "audio/TRadioStreamUnit.h"
#include "audio/TStreamTitleUnit.h"
#include "catalogue/TLumetraDBValueConverterUnit.h"
#include "core/LumetraUtils.h"
#include "core/TLumetraRegistrySettingsUnit.h"
#include "core/TLumetraServerHostsUnit.h"
#include "platform/messages/TMainThread.h"

// What one worker run needs, copied on the user-interface thread when the worker is created.
struct TRadioStreamWorkerJob
{
    // A fresh number from ++FWorkerNumber for each worker; the call that FinishRun posts compares
    // it, so a request queued by an older run is ignored.
    std::uint64_t Number = 0;
    QString URL;
    QString Bitrate;
    bool IsURLToPlayList = false;
    // Chooses between reReconnectAttempt with ReconnectAttempts as its argument and
    // reConnectionStart.
    bool IsReconnecting = false;
    int ReconnectAttempts = 0;
};

std::atomic<TAudioHandle> TRadioStreamThread::FChannel{0};
std::atomic<std::uint32_t> TRadioStreamThread::FChannelType{0};
std::atomic<bool> TRadioStreamThread::FNeedsEncoding{false};
std::atomic<bool> TRadioStreamThread::FIsRunning{false};
std::atomic<bool> TRadioStreamThread::FIsAborted{false};
std::atomic<bool> TRadioStreamThread::FIsConnecting{false};
std::atomic<std::uint32_t> TRadioStreamThread::FTitleTickCount{0};
std::atomic<std::uint8_t> TRadioStreamThread::FRecordMode{0};
HWND TRadioStreamThread::FEventWindow = 0;
std::unique_ptr<QTimer> TRadioStreamThread::FReconnectTimer;
std::unique_ptr<QThread> TRadioStreamThread::FWorker;
std::uint64_t TRadioStreamThread::FWorkerNumber = 0;
bool TRadioStreamThread::FIsReconnecting = false;
int TRadioStreamThread::FReconnectAttempts = 0;
std::uint64_t TRadioStreamThread::FSoundlessBytesBefore = 0;
std::uint64_t TRadioStreamThread::FSoundlessBytesNow = 0;
int TRadioStreamThread::FReconnectCountdown = 0;
bool TRadioStreamThread::FIsURLToPlayList = false;
QString TRadioStreamThread::FCurrentURL;
QByteArray TRadioStreamThread::FCurrentEncodedID;
QString TRadioStreamThread::FCurrentBitrate;
std::optional<TRadioStreamThread::TPlayRequest> TRadioStreamThread::FNextRequest;
bool TRadioStreamThread::FStopReported = false;
QString TRadioStreamThread::FStationTitle;
QByteArray TRadioStreamThread::FMetaTitle;
QDateTime TRadioStreamThread::FRecordStartTime;
std::vector<TRadioStreamThread::TStretchTitle> TRadioStreamThread::FStretchTitles;
double TRadioStreamThread::FVolume = 0;
TAudioHandle TRadioStreamThread::FVolumeEffect = 0;

namespace {

// The full position whose low 32 bits are given, at or before the reference position.
std::uint64_t WithLowBits(std::uint64_t Reference, std::uint32_t Low)
{
    constexpr std::uint64_t KHigh = ~std::uint64_t{0xFFFFFFFF};
    const std::uint64_t position = (Reference & KHigh) | Low;
    // Example: Reference 0x1'0000'0010 and Low 0x20 give 0x1'0000'0020, which is past the
    // reference, so one 2^32 step is taken back, giving 0x20. With Low 0x10 the result equals
    // Reference and is kept. When the high part is zero, no step back is possible, so a larger
    // value is returned as it is.
    return position > Reference && (Reference & KHigh) != 0 ? position - (std::uint64_t{1} << 32) : position;
}

// Start value of the countdown. With one-second ticks, CountdownTick reports 4, 3, 2 and 1, and
// reconnects on the fifth tick.
constexpr int KReconnectSeconds = 5;
// A station whose connections bring this much without a sound sends something else.
constexpr std::uint64_t KSoundlessBytes = 64 * 1024;

// Steady-clock milliseconds cut to 32 bits, so the value wraps about every 49.7 days; it only
// stamps FTitleTickCount.
std::uint32_t TickCount()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

// MP3, AAC and WMA_MP3 channels are saved from the raw stream bytes. Any other type, including 0
// for a channel without info, is recorded through TRadioEncoder.
bool NeedsEncodingFor(std::uint32_t ChannelType)
{
    return ChannelType != CTYPE_STREAM_MP3 && ChannelType != CTYPE_STREAM_AAC &&
           ChannelType != CTYPE_STREAM_WMA_MP3;
}

} // namespace

void TRadioStreamThread::Initialize(HWND EventWindow)
{
    FEventWindow = EventWindow;
    // A second call only replaces the event window; the timer is made once, on this thread, which
    // then runs its timeouts.
    if (FReconnectTimer)
        return;
    FReconnectTimer = std::make_unique<QTimer>();
    FReconnectTimer->setInterval(std::chrono::seconds(1));
    QObject::connect(FReconnectTimer.get(), &QTimer::timeout, [] { CountdownTick(); });
}

void TRadioStreamThread::Finalize()
{
    if (!FReconnectTimer)
        return; // never initialised
    // Stop comes first so that recording is saved and the countdown cancelled before the wait. The
    // QThread object is then waited for before being destroyed, because AbortAndWait only sees
    // FIsRunning turn false.
    Stop();
    AbortAndWait();
    if (FWorker)
        FWorker->wait();
    FWorker.reset();
    FReconnectTimer.reset();
}

void TRadioStreamThread::SetReconnectInterval(std::chrono::milliseconds Interval)
{
    // Needs Initialize first, because the timer is dereferenced.
    FReconnectTimer->setInterval(Interval);
}

void TRadioStreamThread::Send(TRadioStreamEventType Event, LPARAM Argument)
{
    // SendMessage returns only after the window has handled the event, so the pointer arguments
    // passed below (record, title, path) need to live only for this call.
    SendMessage(FEventWindow, WM_RADIO_STREAM_EVENT, Event, Argument);
}

void TRadioStreamThread::SendQueryPlay(const TPlayRequest& Request)
{
    // A station identifier is sent when there is one, even when its address could not be built;
    // otherwise the URL bytes are sent.
    const TPlayQueryRecord record = Request.EncodedID.isEmpty()
                                        ? MakePlayQueryRecord(pqStreamURL, Request.URL.toUtf8())
                                        : MakePlayQueryRecord(pqStationEncodedID, Request.EncodedID);
    Send(reQueryPlay, reinterpret_cast<LPARAM>(&record));
}

void TRadioStreamThread::PlayID(const QString& EncodedID, const QString& Bitrate)
{
    // URL starts empty; when DecodeID throws, it stays empty, and PlayRequest then ends in
    // seStationUnavailable.
    TPlayRequest request{{}, true, EncodedID.toUtf8(), Bitrate};
    try {
        request.URL = QStringLiteral("http://") + TLumetraServerHosts::StreamHost() +
                      QStringLiteral("/pls/") +
                      QString::number(TLumetraDBValueConverter::DecodeID(EncodedID));
    } catch (const EConvertError&) {
        // No playlist can be named: the request fails when its turn comes.
    }
    PlayRequest(request);
}

void TRadioStreamThread::Play(const QString& URL, bool IsURLToPlayList)
{
    PlayRequest({URL, IsURLToPlayList, {}, {}});
}

bool TRadioStreamThread::IsCurrent(const TPlayRequest& Request)
{
    // An empty URL never counts as current, so a bad identifier always reports its failure. A
    // waiting request also makes nothing current, so asking again for the playing station replaces
    // the waiting request. Bitrate matters only for playlists.
    return !FNextRequest && !Request.URL.isEmpty() && Request.URL == FCurrentURL &&
           (!Request.IsURLToPlayList || Request.Bitrate == FCurrentBitrate);
}

void TRadioStreamThread::PlayRequest(const TPlayRequest& Request)
{
    if (IsCurrent(Request))
        return;
    if (FIsRunning) {
        // The old stream's audio is done with now, whatever the worker does (a reconnection too).
        CloseRecording();
        // Clearing FIsReconnecting makes the aborted run's FinishRun take the FNextRequest branch
        // instead of starting a countdown.
        FNextRequest = Request;
        FIsReconnecting = false;
        FReconnectAttempts = 0;
        Abort();
        SendQueryPlay(Request);
        return;
    }
    // Stop saves and frees the old state before the new current address is stored; ClearCurrent
    // inside Stop would otherwise wipe it.
    Stop();
    TAudioFileStream::Stop();
    FCurrentURL = Request.URL;
    FCurrentEncodedID = Request.EncodedID;
    FCurrentBitrate = Request.Bitrate;
    FIsURLToPlayList = Request.IsURLToPlayList;
    FIsReconnecting = false;
    FReconnectAttempts = 0;
    FSoundlessBytesBefore = FSoundlessBytesNow = 0;
    FStationTitle.clear();
    FMetaTitle.clear();
    TRadioStream::ClearBuffer();
    if (Request.URL.isEmpty()) {
        SendQueryPlay(Request);
        // Fail sends reError and reStopped right after reQueryPlay, and no worker is made.
        Fail(seStationUnavailable);
        return;
    }
    CreateWorker();
    SendQueryPlay(Request);
}

void TRadioStreamThread::CreateWorker()
{
    // The previous thread is past its blocking call by the time FinishRun posts the next request,
    // so this wait is short.
    if (FWorker)
        FWorker->wait();
    // Reset before start, because the new worker reads FIsAborted at once and FinishRun relies on
    // FIsRunning.
    FIsAborted = false;
    FIsRunning = true;
    FStopReported = false;
    FNextRequest.reset();
    // The worker gets a copy, so user-interface changes during the attempt do not reach it.
    const TRadioStreamWorkerJob job{++FWorkerNumber,  FCurrentURL,     FCurrentBitrate,
                                    FIsURLToPlayList, FIsReconnecting, FReconnectAttempts};
    FWorker.reset(QThread::create([job] { RunWorker(job); }));
    FWorker->setObjectName(QStringLiteral("RadioStreamThread"));
    FWorker->start();
}

void TRadioStreamThread::Abort()
{
    FIsAborted = true;
}

void TRadioStreamThread::AbortAndWait()
{
    if (!FIsRunning)
        return;
    Abort();
    // processEvents is required: the worker ends by blocking on RunOnMainThread, and FIsRunning
    // turns false only inside that call (FinishRun). Sleeping alone would deadlock.
    while (FIsRunning) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        QCoreApplication::processEvents();
    }
}

// Worker thread.
void TRadioStreamThread::RunWorker(const TRadioStreamWorkerJob& Job)
{
    // A channel left by the connection that stalled or ended is freed before the reconnection. The
    // exchange makes sure it is freed once.
    if (const TAudioHandle dead = FChannel.exchange(0))
        GetAudioEngine().FreeStream(dead);
    if (Job.IsReconnecting)
        Send(reReconnectAttempt, Job.ReconnectAttempts);
    else
        Send(reConnectionStart);
    FIsConnecting = true;
    // Kept when Connect returns a stream; used only when it returns 0.
    TRadioStreamErrorType reason = seStationUnavailable;
    const TAudioHandle stream = TRadioStreamConnection::Connect(
        Job.URL, Job.IsURLToPlayList, Job.Bitrate, [] { return FRecordMode != 0; }, FIsAborted, reason);
    FIsConnecting = false;
    // Read once, so the event and the buffering decision agree.
    const bool aborted = FIsAborted;
    Send(reConnectionEnd, aborted ? 1 : 0);
    if (stream != 0) {
        // Stored even when aborted, so that EndAbortedRun frees it.
        FChannel = stream;
        const std::optional<TChannelInfo> info = GetAudioEngine().GetChannelInfo(stream);
        FChannelType = info ? info->FChannelType : 0;
        FNeedsEncoding = NeedsEncodingFor(FChannelType);
        if (!aborted)
            TRadioStreamConnection::WaitForBuffer(stream, FIsAborted,
                                                  [](int Fill) { Send(reBuffering, Fill); });
    }
    // The rest of the run, and its end, happen on the user-interface thread in one go, so that no
    // request comes between playback starting and the worker being done. Aborts happen on that thread
    // too, so FIsAborted is final here.
    RunOnMainThread([&] {
        // An abort wins even over an opened stream.
        if (FIsAborted)
            EndAbortedRun();
        else if (stream == 0 && !FIsReconnecting)
            Fail(reason);
        else if (stream != 0)
            StartPlayback(stream, Job.IsReconnecting);
        FinishRun(Job.Number);
    });
}

// User-interface thread from here on.
void TRadioStreamThread::EndAbortedRun()
{
    // After a stop or a new request nothing is left to save; after AbortAndWait alone, the recording of
    // the stream that was lost is.
    CloseRecording();
    // Frees the stream this run opened, if any.
    FreeStream();
    ClearCurrent();
    // Stop may already have sent reStopped for this run; FStopReported keeps it to one.
    ReportStop();
}

void TRadioStreamThread::ReportStop()
{
    if (FStopReported)
        return;
    // Reset by CreateWorker for each run.
    FStopReported = true;
    Send(reStopped);
}

void TRadioStreamThread::StartPlayback(TAudioHandle Stream, bool IsReconnecting)
{
    TAudioEngine& engine = GetAudioEngine();
    const QString stationTitle = ReadStationTitle(engine, Stream);
    // An empty title keeps the one from the earlier connection.
    if (!stationTitle.isEmpty())
        FStationTitle = stationTitle;
    // The first title is cut at connection position 0; on a reconnection the same title is ignored
    // by HandleTitleChange.
    HandleTitleChange(ReadTrackTitle(engine, Stream), TRadioStream::ConnectionPosition(0));
    FTitleTickCount = TickCount();
    SetSyncs(Stream);
    // Each connection gets its own effect; FreeStream forgets the old handle.
    FVolumeEffect = engine.AddVolumeEffect(Stream, 1);
    engine.SetEffectParameters(FVolumeEffect, {0, static_cast<float>(FVolume)});
    if (FNeedsEncoding) {
        // On reconnection a running encoder switches to the new channel, so the recording
        // continues across the gap.
        if (IsReconnecting && TRadioEncoder::IsEncoding())
            TRadioEncoder::ChangeChannel(Stream);
        else
            TRadioEncoder::StartEncoding(Stream, FRecordMode != 0);
    }
    engine.Play(Stream, false);
    if (IsReconnecting) {
        // The finished connection's soundless bytes move into the earlier total; IsNotAudio clears
        // both once sound arrives.
        FSoundlessBytesBefore += FSoundlessBytesNow;
        FSoundlessBytesNow = 0;
        Send(reLinkState, 1);
        FReconnectAttempts = 0;
    } else {
        Send(rePlaying);
    }
    // A successful reconnection also clears the flag, so FinishRun starts no countdown.
    FIsReconnecting = false;
}

void TRadioStreamThread::FinishRun(std::uint64_t Worker)
{
    FRecordStartTime = QDateTime::currentDateTime();
    // From here StreamEnded and StreamStalled act again, and AbortAndWait stops waiting.
    FIsRunning = false;
    if (FIsReconnecting) {
        if (!IsCountdownRunning())
            StartCountdown();
    } else if (FNextRequest) {
        // Played once this worker's thread has ended, so that the next worker can wait for it.
        PostToMainThread([Worker] {
            // A newer worker, a running worker or an already consumed request turns the posted
            // call into nothing.
            if (Worker != FWorkerNumber || FIsRunning || !FNextRequest)
                return;
            const TPlayRequest next = *FNextRequest;
            FNextRequest.reset();
            PlayRequest(next);
        });
    }
}

void TRadioStreamThread::SetSyncs(TAudioHandle Stream)
{
    TAudioEngine& engine = GetAudioEngine();
    // Sync procedures run on the engine's sync thread: they read what belongs to the moment of the event
    // and queue the rest on the user-interface thread.
    // An ICY title change carries the low 32 bits of the audio position of its metadata block, which
    // the decoder has just reached; other title changes happen at the decoder's position.
    const auto titleChanged = [](TSyncKind Kind) {
        // Runs on the sync thread; the position and the title are read here, because by the time
        // the user-interface thread runs, the decoder has moved on.
        return [Kind](TAudioHandle, TAudioHandle Channel, std::uint32_t Data) {
            TAudioEngine& syncEngine = GetAudioEngine();
            std::uint64_t position = syncEngine.GetFilePosition(Channel, TFilePosition::Current);
            if (Kind == TSyncKind::Meta && position != AudioPositionError)
                position = WithLowBits(position, Data);
            const QByteArray title = ReadTrackTitle(syncEngine, Channel);
            PostToMainThread([Channel, title, position] {
                // Drops events of a stream that has since been freed or replaced.
                if (Channel == FChannel)
                    HandleTitleChange(title, TRadioStream::ConnectionPosition(position));
            });
        };
    };
    for (const TSyncKind kind :
         {TSyncKind::Meta, TSyncKind::OggChange, TSyncKind::WmaChange, TSyncKind::WmaMeta})
        engine.SetSync(Stream, kind, titleChanged(kind));
    engine.SetSync(Stream, TSyncKind::End, [](TAudioHandle, TAudioHandle Channel, std::uint32_t) {
        PostToMainThread([Channel] { StreamEnded(Channel); });
    });
    // Data 1 means the stream resumed; anything else means it stalled.
    engine.SetSync(Stream, TSyncKind::Stall, [](TAudioHandle, TAudioHandle Channel, std::uint32_t Data) {
        PostToMainThread([Channel, Data] { StreamStalled(Channel, Data == 1); });
    });
}

void TRadioStreamThread::HandleTitleChange(const QByteArray& Title, std::uint64_t CutPosition)
{
    // Repeats of the same title, such as after a reconnection, cause no cut.
    if (Title.isEmpty() || Title == FMetaTitle)
        return;
    // The first title of a playback has nothing before it to cut.
    if (!FMetaTitle.isEmpty()) {
        switch (FRecordMode) {
        case 0:
            // Mode 0: the buffer up to the cut is discarded, so it holds only the current track
            // should mode 1 or 2 start.
            TRadioStream::TakeBuffer(CutPosition, FChannelType);
            if (FNeedsEncoding)
                RestartEncoder();
            break;
        case 1:
            // Mode 1 saves the finished track and ends recording; mode 2 saves it and goes on;
            // mode 3 keeps recording and only notes the title below.
            FRecordMode = 0;
            SaveRecording(true, CutPosition, true);
            Send(reRecordingEnd);
            break;
        case 2:
            SaveRecording(true, CutPosition, true);
            break;
        default:
            break;
        }
    }
    if (FRecordMode == 3)
        FStretchTitles.push_back({CutPosition, Title});
    FRecordStartTime = QDateTime::currentDateTime();
    // The title bytes stay valid during the synchronous send.
    Send(reTitleChanged, reinterpret_cast<LPARAM>(Title.constData()));
    FMetaTitle = Title;
    FTitleTickCount = TickCount();
}

void TRadioStreamThread::StreamEnded(TAudioHandle Stream)
{
    // While a worker runs, the reconnection is already in progress.
    if (Stream != FChannel || FIsRunning)
        return;
    // The end of a soundless stream fails at once instead of reconnecting.
    if (IsNotAudio(Stream)) {
        Fail(seNoAudio);
        return;
    }
    Send(reLinkState, 0);
    if (!IsCountdownRunning())
        StartCountdown();
}

void TRadioStreamThread::StreamStalled(TAudioHandle Stream, bool Resumed)
{
    if (Stream != FChannel || FIsRunning)
        return;
    // A resumed stream is kept even without sound so far.
    if (!Resumed && IsNotAudio(Stream)) {
        Fail(seNoAudio);
        return;
    }
    Send(reLinkState, Resumed ? 1 : 0);
    if (Resumed)
        StopCountdown();
    else if (!IsCountdownRunning())
        StartCountdown();
}

// A server that sends what is not sound would send it again at every reconnection. Its stream's decoder
// gives up on it, or, when the server trickles and the stream stalls first, the connections since the
// last sound add up.
bool TRadioStreamThread::IsNotAudio(TAudioHandle Stream)
{
    TAudioEngine& engine = GetAudioEngine();
    const std::optional<TChannelInfo> info = engine.GetChannelInfo(Stream);
    // Without channel info, the stream is treated as audio.
    if (!info)
        return false;
    if (info->FHasSound) {
        FSoundlessBytesBefore = FSoundlessBytesNow = 0;
        return false;
    }
    const std::uint64_t read = engine.GetFilePosition(Stream, TFilePosition::Current);
    FSoundlessBytesNow = read == AudioPositionError ? 0 : read;
    // Example: 40000 earlier bytes plus 30000 now make 70000, which is above 65536, so the stream
    // is not audio.
    return info->FIsNotAudio || FSoundlessBytesBefore + FSoundlessBytesNow > KSoundlessBytes;
}

void TRadioStreamThread::StartCountdown()
{
    if (!TLumetraRegistrySettings::Reconnect()) {
        // With reconnection switched off, a lost link ends playback.
        Fail(seConnectionLost);
        return;
    }
    const int maximum = TLumetraRegistrySettings::MaxReconnectAttemptsNumber();
    // A maximum of 0 means no limit. With 3, the countdowns for attempts 1 to 3 start, and the
    // next stall fails.
    if (maximum != 0 && FReconnectAttempts >= maximum) {
        Fail(seReconnectionFailed);
        return;
    }
    FReconnectCountdown = KReconnectSeconds;
    FReconnectTimer->start();
    // Counted when the countdown starts; StartPlayback resets the count after a successful
    // reconnection.
    ++FReconnectAttempts;
}

void TRadioStreamThread::StopCountdown()
{
    FReconnectTimer->stop();
}

bool TRadioStreamThread::IsCountdownRunning()
{
    return FReconnectTimer->isActive();
}

void TRadioStreamThread::CountdownTick()
{
    --FReconnectCountdown;
    if (FReconnectCountdown > 0) {
        Send(reReconnectCountdown, FReconnectCountdown);
        return;
    }
    StopCountdown();
    FIsReconnecting = true;
    // FIsReconnecting is set before CreateWorker copies it into the job.
    CreateWorker();
}

void TRadioStreamThread::Fail(TRadioStreamErrorType Reason)
{
    // Recording is saved while the stream still exists, because EndRecording reads its position.
    StopCountdown();
    EndRecording(false);
    TRadioEncoder::StopEncoding();
    FreeStream();
    ClearCurrent();
    Send(reError, Reason);
    Send(reStopped);
}

void TRadioStreamThread::Stop()
{
    const bool countdown = IsCountdownRunning();
    StopCountdown();
    FNextRequest.reset();
    // Idle, with nothing to stop: no reStopped. A queued request has still been dropped above.
    if (FChannel == 0 && !countdown && !FIsRunning)
        return;
    CloseRecording();
    if (FIsRunning) {
        Abort();
        // A worker with an open stream is buffering: for the user the stop is done now. One still
        // connecting reports the end of its attempt, and then the stop, itself.
        if (FChannel != 0)
            ReportStop();
    } else {
        FreeStream();
        FStationTitle.clear();
        FMetaTitle.clear();
        Send(reStopped);
    }
    // Runs in both cases, so a new request is never taken for the current one.
    ClearCurrent();
}

void TRadioStreamThread::CloseRecording()
{
    EndRecording(false);
    TRadioEncoder::StopEncoding();
    // Whatever was not saved is discarded.
    TRadioStream::ClearBuffer();
}

void TRadioStreamThread::ClearCurrent()
{
    FCurrentURL.clear();
    FCurrentEncodedID.clear();
    FCurrentBitrate.clear();
    FIsReconnecting = false;
    FReconnectAttempts = 0;
    FSoundlessBytesBefore = FSoundlessBytesNow = 0;
}

void TRadioStreamThread::FreeStream()
{
    // The exchange lets the worker and this thread race without both freeing the stream.
    if (const TAudioHandle stream = FChannel.exchange(0))
        GetAudioEngine().FreeStream(stream);
    FVolumeEffect = 0;
}

void TRadioStreamThread::SetRecordMode(std::uint8_t Mode)
{
    // Without a stream, or with the same mode, nothing changes and no event is sent.
    if (FChannel == 0 || Mode == FRecordMode)
        return;
    if (Mode == 0) {
        // The encoder restarts, so the buffer keeps filling for later recordings.
        EndRecording(true);
        return;
    }
    FRecordMode = Mode;
    if (FNeedsEncoding && Mode != 3)
        TRadioEncoder::Record();
    if (Mode == 3) {
        // Mode 3 discards the buffer before the playing position, so the stretch starts now, with
        // the current title as its first entry.
        const std::uint64_t start = PlayingPosition();
        TRadioStream::TakeBuffer(start, FChannelType);
        if (FNeedsEncoding)
            RestartEncoder();
        FRecordStartTime = QDateTime::currentDateTime();
        FStretchTitles.assign(1, {start, FMetaTitle});
    }
    Send(reRecordingStart, Mode);
}

void TRadioStreamThread::EndRecording(bool RestartEncoder)
{
    // exchange makes a second call, such as from Fail after CloseRecording, do nothing.
    const std::uint8_t old = FRecordMode.exchange(0);
    if (old == 0)
        return;
    // A stretch, or a recording without a known title, is saved as a stream instead of a track.
    SaveRecording(old != 3 && !FMetaTitle.isEmpty(), PlayingPosition(), RestartEncoder);
    Send(reRecordingEnd);
}

void TRadioStreamThread::SaveRecording(bool AsTrack, std::uint64_t EndPosition, bool RestartEncoder)
{
    if (!FNeedsEncoding) {
        // The titles of a stretch are marked in the raw stream bytes, which give their times to the frame.
        std::vector<TBufferMark> marks;
        // Only a stretch gets marks, one per title, in the same order as FStretchTitles.
        if (!AsTrack)
            for (const TStretchTitle& title : FStretchTitles)
                marks.push_back({title.Position, 0});
        const TTakenAudio audio = TRadioStream::TakeBuffer(EndPosition, FChannelType, &marks);
        const TRecordingSave save =
            AsTrack ? TRadioStream::SaveTrack(FStationTitle, FMetaTitle, FRecordStartTime, FChannelType, audio)
                    : TRadioStream::SaveStream(FStationTitle, FRecordStartTime, FChannelType, audio);
        // SaveCueSheet reads each mark's Seconds after TakeBuffer has had the list.
        SaveCueSheet(save.Path, marks);
        ReportSave(save);
        return;
    }
    // The re-encoded sound has no such marks: a stretch of it gets no cue sheet.
    FStretchTitles.clear();
    TRadioEncoder::StopEncoding();
    ReportSave(AsTrack ? TRadioEncoder::SaveTrack(FStationTitle, FMetaTitle, FRecordStartTime)
                       : TRadioEncoder::SaveStream(FStationTitle, FRecordStartTime));
    // Only EndRecording from mode 0 and title cuts ask for a restart; a stop leaves the encoder
    // stopped.
    if (RestartEncoder)
        TRadioEncoder::StartEncoding(FChannel, FRecordMode != 0);
    // The raw buffer up to the end is dropped too, since the encoder holds the saved sound.
    TRadioStream::TakeBuffer(EndPosition, FChannelType);
}

void TRadioStreamThread::ReportSave(const TRecordingSave& Save)
{
    if (Save.Failed)
        Send(reRecordingSaveFailed, Save.Path.isEmpty() ? 0 : reinterpret_cast<LPARAM>(Save.Path.utf16()));
}

void TRadioStreamThread::SaveCueSheet(const QString& AudioPath, const std::vector<TBufferMark>& Marks)
{
    TCueSheet sheet;
    // Marks and titles are paired by index, and empty titles are skipped, but they are still
    // cleared.
    for (std::size_t i = 0; i < Marks.size() && i < FStretchTitles.size(); ++i)
        if (!FStretchTitles[i].Title.isEmpty())
            sheet.AddTrack(Marks[i].Seconds, FStretchTitles[i].Title);
    FStretchTitles.clear();
    // A cue sheet is an extra: when it cannot be written, the recording beside it stays as it is.
    if (!AudioPath.isEmpty() && !sheet.IsEmpty() && !sheet.SaveBeside(AudioPath, FStationTitle))
        qWarning().noquote() << "The cue sheet of" << AudioPath << "could not be written";
}

void TRadioStreamThread::RestartEncoder()
{
    TRadioEncoder::StopEncoding();
    TRadioEncoder::StartEncoding(FChannel, FRecordMode != 0);
}

std::uint64_t TRadioStreamThread::PlayingPosition()
{
    const std::uint64_t position = FChannel != 0
                                       ? GetAudioEngine().GetFilePosition(FChannel, TFilePosition::Current)
                                       : AudioPositionError;
    // Without a stream or a position, the end of the buffer stands in, so the whole buffer is
    // taken.
    return position == AudioPositionError ? TRadioStream::EndPosition()
                                          : TRadioStream::ConnectionPosition(position);
}

void TRadioStreamThread::SetVolume(double Volume)
{
    if (Volume == FVolume)
        return;
    FVolume = Volume;
    // Without a stream the value is only stored; StartPlayback applies it to the next stream.
    if (FChannel != 0)
        SetVolumeEffectLevel(FVolumeEffect, Volume);
}
