/*
 * Opens a radio stream within a time bound and then waits for its buffer to fill. Connect either
 * opens the URL directly, or downloads a PLS playlist to a temporary file. It then tries the
 * playlist's streams of the wanted bitrate in random order, all under one TAttempt deadline taken
 * from GConnectLimit. Received data goes to TRadioStream::Write, bounded while nothing is
 * recorded, and failures are mapped to a TRadioStreamErrorType. WaitForBuffer polls the engine
 * until the buffer is more than three-quarters full, data stops arriving, the limit passes or the
 * attempt is aborted.
 */
#include "audio/TRadioStreamConnectionUnit.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>
#include <thread>

#include <QFile>

#include "audio/TAudioEngineUnit.h"
#include "audio/TParsedPlaylistUnit.h"
#include "audio/TRadioStreamUnit.h"
#include "catalogue/DownloadUtils.h"
#include "core/TLumetraPathManagerUnit.h"

namespace {

using TClock = std::chrono::steady_clock;

// The fill must be above this value to end the wait, so a fill of exactly 75 keeps waiting.
constexpr int KBufferedPercent = 75;
// An agent from the playlist is cut to this many characters before it goes to the engine.
constexpr int KMaximumAgentLength = 8191;
// While nothing is recorded the buffer keeps the current track for a later recording; a station that
// sends no titles for hours must not fill the disk (128 MiB is over two hours at 128 kbit/s).
constexpr std::uint64_t KUnrecordedBufferLimit = 128 * 1024 * 1024;
constexpr auto KBufferPollInterval = std::chrono::milliseconds(10);
// A connection that delivers nothing for this long ends the buffering wait (the engine drops it).
constexpr auto KBufferQuietLimit = std::chrono::seconds(5);
// One stream may take a third of the attempt's bound to open, so that a playlist whose first streams
// never answer still reaches a good one.
constexpr int KStreamShare = 3;

// Written by SetConnectLimit on the user-interface thread between attempts, read by the worker.
std::atomic<std::chrono::milliseconds::rep> GConnectLimit{std::chrono::milliseconds(std::chrono::seconds(30)).count()};

// The deadline and the abort flag of one attempt.
struct TAttempt
{
    TClock::time_point Deadline;
    // This is a reference, so the caller's flag must outlive the attempt.
    const std::atomic<bool>& IsAborted;

    bool IsOver() const { return IsAborted || TClock::now() >= Deadline; }
    std::chrono::milliseconds Left() const
    {
        // Clamped to at least 1 ms, so a deadline that has passed never yields a zero or negative
        // time-out.
        return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - TClock::now()),
                        std::chrono::milliseconds(1));
    }
    TConnectLimits StreamLimits() const
    {
        // Each stream gets a third of the whole limit, capped at the attempt's deadline. With 30
        // s, a stream opened at once may take until 10 s, but one begun at 25 s only until 30 s.
        const auto share = std::chrono::milliseconds(GConnectLimit.load() / KStreamShare);
        // The lambda captures this, so these limits must not be used after the TAttempt is gone.
        return {[this] { return IsAborted.load(); }, std::min(Deadline, TClock::now() + share)};
    }
};

TAudioHandle OpenStream(const QString& URL, const std::function<bool()>& IsRecording, const TAttempt& Attempt,
                        TUrlStreamFailure& Failure)
{
    // The connection is begun in TRadioStream before any data can arrive, and abandoned when no
    // stream results.
    TRadioStream::BeginConnection();
    const TAudioHandle stream = GetAudioEngine().CreateUrlStream(
        URL.toStdString(),
        [IsRecording](const char* Buffer, std::uint32_t Length) {
            // Null or empty deliveries are dropped. A recording passes 0 where an unrecorded
            // stream passes KUnrecordedBufferLimit.
            if (Buffer && Length > 0)
                TRadioStream::Write(Buffer, static_cast<int>(Length),
                                    IsRecording() ? 0 : KUnrecordedBufferLimit);
        },
        Attempt.StreamLimits(), &Failure);
    if (stream == 0)
        TRadioStream::AbandonConnection();
    return stream;
}

// The reason for streams that all failed the same way, when that way says more than "unavailable".
std::optional<TRadioStreamErrorType> ReasonOf(TUrlStreamFailure Failure)
{
    switch (Failure) {
    case TUrlStreamFailure::Timeout:
        return seTimeout;
    case TUrlStreamFailure::NoAudio:
        return seNoAudio;
    default:
        return std::nullopt;
    }
}

TRadioStreamErrorType PlainStreamReason(TUrlStreamFailure Failure)
{
    return ReasonOf(Failure).value_or(seStationUnavailable);
}

TAudioHandle OpenPlaylistStream(const QString& PlaylistPath, const QString& Bitrate,
                                const std::function<bool()>& IsRecording, const TAttempt& Attempt,
                                TRadioStreamErrorType& Reason)
{
    const TParsedPlaylist playlist(PlaylistPath);
    // This default stays when nothing more specific is found, including for a defective playlist.
    Reason = seStationUnavailable;
    if (!playlist.FIsCorrect)
        return 0;
    // Stays empty when no record has the wanted bitrate.
    std::optional<TUrlStreamFailure> common;
    for (const TStreamRecord& record : playlist.GetStreamsByBitrate(Bitrate)) {
        // Once the deadline passes or the attempt is aborted, the remaining records are skipped
        // and the whole failure counts as a time-out.
        if (Attempt.IsOver()) {
            common = TUrlStreamFailure::Timeout;
            break;
        }
        // The agent is set on the engine before each open, so each mirror is opened with its own
        // agent.
        GetAudioEngine().SetNetworkAgent(record.Agent.left(KMaximumAgentLength).toStdString());
        TUrlStreamFailure failure = TUrlStreamFailure::None;
        if (const TAudioHandle stream = OpenStream(record.URL, IsRecording, Attempt, failure))
            return stream;
        // Failures that all agree keep their kind, and any disagreement becomes Connect, which
        // ReasonOf does not map. For example, Timeout and then NoAudio gives Connect, and the
        // reason stays unavailable.
        common = !common || *common == failure ? failure : TUrlStreamFailure::Connect;
    }
    // A playlist that offers other bitrates reports the wanted bitrate as unavailable, but a
    // common Timeout or NoAudio set next overrides that.
    if (playlist.IsMoreThanOneBitrate())
        Reason = seBitrateUnavailable;
    if (const auto reason = common ? ReasonOf(*common) : std::nullopt)
        Reason = *reason;
    return 0;
}

TRadioStreamErrorType PlaylistReason(THttpFailure Failure)
{
    switch (Failure) {
    case THttpFailure::hfStatus:
        return seNoPlaylist;
    case THttpFailure::hfTooLarge:
        return sePlaylistTooLarge;
    case THttpFailure::hfTimeout:
        return seTimeout;
    default:
        return seNoInternet;
    }
}

} // namespace

void TRadioStreamConnection::SetConnectLimit(std::chrono::milliseconds Limit)
{
    GConnectLimit = Limit.count();
}

TAudioHandle TRadioStreamConnection::Connect(const QString& URL, bool IsURLToPlayList, const QString& Bitrate,
                                             const std::function<bool()>& IsRecording,
                                             const std::atomic<bool>& IsAborted, TRadioStreamErrorType& Reason)
{
    // One deadline covers the playlist download and every stream opened in this call.
    const TAttempt attempt{TClock::now() + std::chrono::milliseconds(GConnectLimit.load()), IsAborted};
    if (!IsURLToPlayList) {
        TUrlStreamFailure failure = TUrlStreamFailure::None;
        const TAudioHandle stream = OpenStream(URL, IsRecording, attempt, failure);
        Reason = PlainStreamReason(failure);
        return stream;
    }
    // The playlist goes to a random temporary file, which is removed after either branch below.
    const QString playlistPath = TLumetraPathManager::GetRandomTempFilePath();
    TDownloadTimeouts timeouts;
    // The download's connect time-out never exceeds its default, and both time-outs are capped by
    // what remains of the attempt.
    timeouts.Connect = std::min(timeouts.Connect, attempt.Left());
    timeouts.Total = attempt.Left();
    THttpFailure failure = THttpFailure::hfNone;
    TAudioHandle stream = 0;
    if (DownloadFile(URL, playlistPath, KPlaylistMaxBytes, timeouts, [&] { return IsAborted.load(); }, &failure) !=
        S_OK) {
        Reason = PlaylistReason(failure);
    } else {
        try {
            // The TParsedPlaylist constructor throws when the downloaded file cannot be opened,
            // and that becomes plain unavailability.
            stream = OpenPlaylistStream(playlistPath, Bitrate, IsRecording, attempt, Reason);
        } catch (const std::exception&) {
            Reason = seStationUnavailable;
        }
    }
    QFile::remove(playlistPath);
    return stream;
}

void TRadioStreamConnection::WaitForBuffer(TAudioHandle Stream, const std::atomic<bool>& IsAborted,
                                           const std::function<void(int Fill)>& Report)
{
    TAudioEngine& engine = GetAudioEngine();
    // 101 differs from any first fill from 0 to 100, so the first poll always reports.
    int last = 101;
    std::uint64_t lastDownload = 0;
    const auto deadline = TClock::now() + std::chrono::milliseconds(GConnectLimit.load());
    auto lastProgress = TClock::now();
    while (!IsAborted && TClock::now() < deadline) {
        const std::uint64_t end = engine.GetFilePosition(Stream, TFilePosition::End);
        // An error or a zero length ends the wait at once; the division below needs a nonzero end.
        if (end == AudioPositionError || end == 0)
            return;
        const std::uint64_t download = engine.GetFilePosition(Stream, TFilePosition::Download);
        const std::uint64_t current = engine.GetFilePosition(Stream, TFilePosition::Current);
        // The fill is the downloaded but unplayed share of the file length. For example, end 1000,
        // download 800 and current 100 give 70.
        const int fill = download > current ? static_cast<int>((download - current) * 100 / end) : 0;
        if (fill != last) {
            last = fill;
            Report(fill);
        }
        if (fill > KBufferedPercent)
            return;
        const auto now = TClock::now();
        // Progress means the download position changed; five seconds without a change ends the
        // wait.
        if (download != lastDownload) {
            lastDownload = download;
            lastProgress = now;
        } else if (now - lastProgress > KBufferQuietLimit) {
            return;
        }
        std::this_thread::sleep_for(KBufferPollInterval);
    }
}
