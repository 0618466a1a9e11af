#include "audio/TRadioStreamConnectionUnit.h"

#include <chrono>
#include <exception>
#include <thread>

#include <QFile>

#include "audio/TAudioEngineUnit.h"
#include "audio/TParsedPlaylistUnit.h"
#include "audio/TRadioStreamUnit.h"
#include "catalogue/DownloadUtils.h"
#include "core/TLumetraPathManagerUnit.h"

namespace {

constexpr int KBufferedPercent = 75;
constexpr int KMaximumAgentLength = 8191;
// While nothing is recorded the buffer keeps the current track for a later recording; a station that
// sends no titles for hours must not fill the disk (128 MiB is over two hours at 128 kbit/s).
constexpr std::uint64_t KUnrecordedBufferLimit = 128 * 1024 * 1024;
constexpr auto KBufferPollInterval = std::chrono::milliseconds(10);
// A connection that delivers nothing for this long ends the buffering wait (the engine drops it).
constexpr auto KBufferQuietLimit = std::chrono::seconds(5);

TAudioHandle OpenStream(const QString& URL, const std::function<bool()>& IsRecording)
{
    TRadioStream::BeginConnection();
    const TAudioHandle stream = GetAudioEngine().CreateUrlStream(
        URL.toStdString(), [IsRecording](const char* Buffer, std::uint32_t Length) {
            if (Buffer && Length > 0)
                TRadioStream::Write(Buffer, static_cast<int>(Length),
                                    IsRecording() ? 0 : KUnrecordedBufferLimit);
        });
    if (stream == 0)
        TRadioStream::AbandonConnection();
    return stream;
}

TAudioHandle OpenPlaylistStream(const QString& PlaylistPath, const QString& Bitrate,
                                const std::function<bool()>& IsRecording, TRadioStreamErrorType& Reason)
{
    const TParsedPlaylist playlist(PlaylistPath);
    Reason = seStationUnavailable;
    if (!playlist.FIsCorrect)
        return 0;
    for (const TStreamRecord& record : playlist.GetStreamsByBitrate(Bitrate)) {
        GetAudioEngine().SetNetworkAgent(record.Agent.left(KMaximumAgentLength).toStdString());
        if (const TAudioHandle stream = OpenStream(record.URL, IsRecording))
            return stream;
    }
    if (playlist.IsMoreThanOneBitrate())
        Reason = seBitrateUnavailable;
    return 0;
}

} // namespace

TAudioHandle TRadioStreamConnection::Connect(const QString& URL, bool IsURLToPlayList, const QString& Bitrate,
                                             const std::function<bool()>& IsRecording,
                                             TRadioStreamErrorType& Reason)
{
    Reason = seStationUnavailable;
    if (!IsURLToPlayList)
        return OpenStream(URL, IsRecording);
    const QString playlistPath = TLumetraPathManager::GetRandomTempFilePath();
    TAudioHandle stream = 0;
    if (DownloadFile(URL, playlistPath, KPlaylistMaxBytes) != S_OK) {
        Reason = seNoInternet;
    } else {
        try {
            stream = OpenPlaylistStream(playlistPath, Bitrate, IsRecording, Reason);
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
    int last = 101;
    std::uint64_t lastDownload = 0;
    auto lastProgress = std::chrono::steady_clock::now();
    while (!IsAborted) {
        const std::uint64_t end = engine.GetFilePosition(Stream, TFilePosition::End);
        if (end == AudioPositionError || end == 0)
            return;
        const std::uint64_t download = engine.GetFilePosition(Stream, TFilePosition::Download);
        const std::uint64_t current = engine.GetFilePosition(Stream, TFilePosition::Current);
        const int fill = download > current ? static_cast<int>((download - current) * 100 / end) : 0;
        if (fill != last) {
            last = fill;
            Report(fill);
        }
        if (fill > KBufferedPercent)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (download != lastDownload) {
            lastDownload = download;
            lastProgress = now;
        } else if (now - lastProgress > KBufferQuietLimit) {
            return;
        }
        std::this_thread::sleep_for(KBufferPollInterval);
    }
}
