/*
 * Connect builds the transfer in SetUp, starts Run on a network thread and waits on FChanged for
 * the headers and first bytes, or for the transfer to end. On that thread the libcurl callbacks
 * collect header lines until an accepted final reply, and HeadersComplete then sizes the ring.
 * Body then sends a playlist to FPlaylistBody, or passes the data through the ICY parser into
 * PushAudio and QueueMetadata. Read drains the ring and fires queued metadata as the reader
 * reaches each position. Writer and reader block on each other through FLock and FChanged, and
 * Abort or a reached limit sets FAborted, which stops both.
 */
#include "platform/audioengine/stream/TNetworkStream.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

#include <QString>

#include "platform/audioengine/stream/TPlaylistEntry.h"
#include "platform/http/THttpHandle.h"

namespace {

constexpr std::size_t DefaultBufferSize = 80 * 1024;
constexpr std::size_t MinimumBufferSize = 16 * 1024;
constexpr std::size_t MaximumBufferSize = 1024 * 1024;
constexpr std::size_t BufferSeconds = 5;
// Connect waits for this many audio bytes, kept in FFirstBytes.
constexpr std::size_t FirstBytesWanted = 16;
constexpr std::size_t MaximumHeaderLines = 256;
// About this many pending metadata texts fit in a full buffer: their entries stand at least this
// fraction of the buffer apart (20 ms of audio in the default buffer).
constexpr std::size_t MaximumPendingMetadata = 256;
constexpr std::size_t MaximumPlaylistSize = 64 * 1024;
// How long PushAudio waits on a full ring before it checks the connect limits again, which bounds
// how quickly a limit ends the connection.
constexpr auto PollMilliseconds = 100;

std::string Lower(std::string Text)
{
    // Each char is cast through unsigned char, because tolower on a negative value is undefined.
    std::transform(Text.begin(), Text.end(), Text.begin(), [](unsigned char c) { return std::tolower(c); });
    return Text;
}

} // namespace

std::string ReplyHeaderValue(const std::vector<std::string>& Lines, const std::string& Name)
{
    for (const std::string& line : Lines) {
        const auto colon = line.find(':');
        // Name must already be lower case, since only the line's name is lowered. The first
        // matching line wins, so a repeated header yields its first value.
        if (colon != std::string::npos && Lower(line.substr(0, colon)) == Name) {
            const auto start = line.find_first_not_of(" \t", colon + 1);
            // A header with nothing after the colon gives an empty value, the same as an absent
            // header.
            return start == std::string::npos ? std::string() : line.substr(start);
        }
    }
    return {};
}

namespace {

std::size_t BufferSizeForRate(std::uint64_t BytesPerSecond)
{
    // For example, 16000 bytes per second × 5 gives 80000 bytes, while 1000 bytes per second would
    // give 5000, which is raised to 16 KiB.
    return std::clamp<std::size_t>(BytesPerSecond * BufferSeconds, MinimumBufferSize, MaximumBufferSize);
}

} // namespace

std::size_t BufferSizeForBitrate(const std::string& Kilobits)
{
    std::size_t rate = 0;
    for (const char c : Kilobits) {
        // Stops at the first non-digit. Accumulation also stops once rate passes
        // MaximumBufferSize, so a long run of digits cannot overflow and still clamps to the
        // maximum. For example, "128" gives 128 × 1000 / 8 = 16000 bytes per second, or 80000
        // bytes.
        if (!std::isdigit(static_cast<unsigned char>(c)) || rate > MaximumBufferSize) {
            break;
        }
        rate = rate * 10 + static_cast<std::size_t>(c - '0');
    }
    // No leading digits, or only zeros, gives the default size.
    if (rate == 0) {
        return DefaultBufferSize;
    }
    return BufferSizeForRate(rate * 1000 / 8);
}

TNetworkStream::TNetworkStream(std::string Url, TSettings Settings, TDownloadProc Download, TConnectLimits Limits)
    : FUrl(std::move(Url)), FSettings(std::move(Settings)), FDownload(std::move(Download)),
      FLimits(std::move(Limits))
{}

TNetworkStream::~TNetworkStream()
{
    Close();
}

bool TNetworkStream::Connect()
{
    // SetUp runs before the thread starts, so FHandle is in place before Run uses it.
    SetUp();
    // Starts the silence clock now, so TimedOut measures from connecting rather than from the
    // steady clock's epoch.
    FLastActivity = TClock::now().time_since_epoch().count();
    FThread = std::thread(&TNetworkStream::Run, this);
    std::unique_lock lock(FLock);
    const bool settled =
        FChanged.wait_for(lock, std::chrono::milliseconds(FSettings.FTimeoutMilliseconds + 1000), [this] {
            // A playlist settles only when the transfer finishes, because its whole body is
            // needed; a stream settles at FirstBytesWanted bytes.
            return FAborted || FFinished || (FHeadersDone && !FPlaylist && FFirstBytes.size() >= FirstBytesWanted);
        });
    const bool connected =
        !FAborted && FHeadersDone && (FPlaylist ? FFinished && !FPlaylistBody.empty() : FDownloaded > 0);
    if (!connected && FFailure == TUrlStreamFailure::None) {
        // A failure already recorded by the network thread is kept. Otherwise, no settling in time
        // is Timeout, headers without data is NoAudio, and no headers is Connect.
        FFailure = !settled ? TUrlStreamFailure::Timeout
                   : FHeadersDone ? TUrlStreamFailure::NoAudio
                                  : TUrlStreamFailure::Connect;
    }
    return connected;
}

TUrlStreamFailure TNetworkStream::Failure() const
{
    std::lock_guard lock(FLock);
    return FFailure;
}

void TNetworkStream::EndConnectPhase()
{
    std::lock_guard lock(FConnectLock);
    FConnecting = false;
    // From here on ConnectLimitReached returns None without reading FLimits.
    FLimits = {};
}

void TNetworkStream::SetByteRate(std::uint64_t BytesPerSecond)
{
    std::lock_guard lock(FLock);
    // The ring never shrinks below the bytes it holds. For example, 8000 bytes per second gives
    // 40000, but with 50000 bytes buffered the ring becomes 50000.
    const std::size_t size = std::max(BufferSizeForRate(BytesPerSecond), FCount);
    // An empty ring means HeadersComplete has not sized it yet, and it is left alone.
    if (FRing.empty() || size == FRing.size()) {
        return;
    }
    std::vector<char> ring(size);
    // Copies the buffered bytes in read order to the start of the new ring, unwrapping them, so
    // FHead becomes 0.
    for (std::size_t i = 0; i < FCount; ++i) {
        ring[i] = FRing[(FHead + i) % FRing.size()];
    }
    FRing.swap(ring);
    FHead = 0;
    // Wakes a writer blocked on a full ring, which may now have room.
    FChanged.notify_all();
}

bool TNetworkStream::IsPlaylist() const
{
    // Read without the lock, because FPlaylist is written once before FHeadersDone is set under
    // FLock.
    return FPlaylist;
}

std::string TNetworkStream::PlaylistBody() const
{
    std::lock_guard lock(FLock);
    return FPlaylistBody;
}

void TNetworkStream::SetUp()
{
    THttpRequest request;
    request.URL = QString::fromStdString(FUrl);
    request.Agent = QString::fromStdString(FSettings.FAgent);
    request.ConnectTimeout = std::chrono::milliseconds(FSettings.FTimeoutMilliseconds);
    // Silence is judged by the stream itself: a full buffer waiting for the reader is not silence.
    request.StallTimeout = std::chrono::milliseconds::zero();
    // No overall limit either, since a live stream may run without end.
    request.TotalTimeout = std::chrono::milliseconds::zero();
    request.MaxRedirects = 5;
    // Asks the server to interleave ICY metadata; the reply's icy-metaint says how often.
    request.Headers = {QByteArrayLiteral("Icy-MetaData: 1")};
    // The transfer polls this between its waits, so Abort, the connect limits and silence can end
    // it on the network thread.
    request.IsAborted = [this] { return MustStop(); };
    FHandle = std::make_unique<THttpHandle>(request);
    CURL* easy = FHandle->Get();
    // Without an easy handle no callbacks are installed, so no headers arrive and Connect cannot
    // succeed.
    if (!easy) {
        return;
    }
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &TNetworkStream::HeaderCallback);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &TNetworkStream::WriteCallback);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
}

void TNetworkStream::Run()
{
    // Only a time-out of the transfer itself is recorded here. Other outcomes leave FFailure as
    // the callbacks or MustStop set it, and Finish wakes Connect and Read in every case.
    if (FHandle->Perform() == CURLE_OPERATION_TIMEDOUT) {
        std::lock_guard lock(FLock);
        if (FFailure == TUrlStreamFailure::None) {
            FFailure = TUrlStreamFailure::Timeout;
        }
    }
    Finish();
}

// Network thread, between waits of the transfer.
bool TNetworkStream::MustStop()
{
    // Limits and silence are checked before FLock is taken, so this path never holds FConnectLock
    // and FLock together.
    const TUrlStreamFailure limit = ConnectLimitReached();
    const bool silent = TimedOut();
    std::lock_guard lock(FLock);
    if (limit != TUrlStreamFailure::None) {
        // A reached limit aborts the stream, and a blocked reader then gets -1.
        Fail(limit);
    } else if (silent && FFailure == TUrlStreamFailure::None) {
        // The connection ends; what it brought can still be read.
        FFailure = TUrlStreamFailure::Timeout;
    }
    // Silence ends the transfer without setting FAborted, so the reader still drains the buffer
    // and gets 0 at its end.
    return FAborted || silent;
}

TUrlStreamFailure TNetworkStream::ConnectLimitReached()
{
    std::lock_guard lock(FConnectLock);
    if (!FConnecting) {
        return TUrlStreamFailure::None;
    }
    // IsAborted may be empty; only a set one is called.
    if (FLimits.IsAborted && FLimits.IsAborted()) {
        return TUrlStreamFailure::Aborted;
    }
    return TClock::now() >= FLimits.Deadline ? TUrlStreamFailure::Timeout : TUrlStreamFailure::None;
}

void TNetworkStream::Fail(TUrlStreamFailure Failure)
{
    // The first failure wins, so later ones never overwrite the recorded reason.
    if (FAborted) {
        return;
    }
    FFailure = Failure;
    FAborted = true;
    FChanged.notify_all();
}

void TNetworkStream::Finish()
{
    {
        std::lock_guard lock(FLock);
        FFinished = true;
    }
    FChanged.notify_all();
}

bool TNetworkStream::TimedOut() const
{
    // FLastActivity holds steady-clock ticks, and the difference is turned back into a duration.
    // For example, with a 5000 ms time-out, 5.1 s without header lines or body bytes counts as
    // silence.
    const auto idle = TClock::now().time_since_epoch().count() - FLastActivity.load();
    return TClock::duration(idle) > std::chrono::milliseconds(FSettings.FTimeoutMilliseconds);
}

std::size_t TNetworkStream::HeaderCallback(char* Data, std::size_t Size, std::size_t Count, void* Self)
{
    auto* stream = static_cast<TNetworkStream*>(Self);
    std::string line(Data, Size * Count);
    // Stripping CR and LF turns the blank line that ends a reply's headers into an empty string.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    // Returning 0 makes libcurl abort the transfer.
    return stream->HeaderLine(std::move(line)) ? Size * Count : 0;
}

bool TNetworkStream::HeaderLine(std::string Line)
{
    FLastActivity = TClock::now().time_since_epoch().count();
    const std::string lower = Lower(Line.substr(0, 5));
    // A status line starts a new reply, for example after a redirect or a 1xx, so the previous
    // reply's lines are discarded.
    if (lower.starts_with("http/") || lower.starts_with("icy ")) {
        FPendingHeaders.clear();
    }
    if (!Line.empty()) {
        FPendingHeaders.push_back(std::move(Line));
        // More than MaximumHeaderLines lines ends the transfer.
        return FPendingHeaders.size() <= MaximumHeaderLines;
    }
    const long code = FHandle->ResponseCode();
    // A 3xx with a Location is a redirect that the transfer follows. Its headers are skipped, and
    // the next reply's status line clears FPendingHeaders.
    const bool redirect = code >= 300 && code < 400 && !ReplyHeaderValue(FPendingHeaders, "location").empty();
    // Codes below 200 are interim replies; headers of the final reply follow.
    if (code < 200 || redirect) {
        return true;
    }
    // Any other 3xx and every error reply end the transfer without FHeadersDone, so Connect
    // reports Connect.
    if (code >= 300) {
        return false;
    }
    HeadersComplete();
    return true;
}

void TNetworkStream::HeadersComplete()
{
    FHeaderLines = FPendingHeaders;
    // An ICY server answers with an "ICY 200 OK" status line in place of an HTTP one.
    FIcyReply = !FHeaderLines.empty() && Lower(FHeaderLines.front()).starts_with("icy");
    FContentType = ReplyHeaderValue(FHeaderLines, "content-type");
    FPlaylist = IsPlaylistContentType(FContentType);
    FParser = std::make_unique<TIcyMetadataParser>(
        ParseIcyMetadataInterval(ReplyHeaderValue(FHeaderLines, "icy-metaint")));
    {
        std::lock_guard lock(FLock);
        // The ring is sized before FHeadersDone under the same lock, so Connect and the reader
        // never see finished headers with an empty ring.
        FRing.resize(BufferSizeForBitrate(ReplyHeaderValue(FHeaderLines, "icy-br")));
        FHeadersDone = true;
    }
    FChanged.notify_all();
}

std::size_t TNetworkStream::WriteCallback(char* Data, std::size_t Size, std::size_t Count, void* Self)
{
    return static_cast<TNetworkStream*>(Self)->Body(Data, Size * Count);
}

std::size_t TNetworkStream::Body(const char* Data, std::size_t Size)
{
    // Body bytes that arrive while there is no parser, that is before HeadersComplete, are
    // refused, which ends the transfer.
    if (!FParser) {
        return 0;
    }
    FLastActivity = TClock::now().time_since_epoch().count();
    if (FPlaylist) {
        std::lock_guard lock(FLock);
        // A chunk that would push the body past 64 KiB is refused and ends the transfer; the body
        // kept so far stays.
        if (FPlaylistBody.size() + Size > MaximumPlaylistSize) {
            return 0;
        }
        FPlaylistBody.append(Data, Size);
        return Size;
    }
    FParser->Feed(
        Data, Size, [this](const char* audio, std::size_t count) { PushAudio(audio, count); },
        [this](std::string text) { QueueMetadata(std::move(text)); });
    std::lock_guard lock(FLock);
    // An abort raised while PushAudio was blocked on a full ring ends the transfer here.
    return FAborted ? 0 : Size;
}

void TNetworkStream::PushAudio(const char* Data, std::size_t Size)
{
    // The download procedure gets every audio byte first, outside FLock, even bytes that an abort
    // then keeps out of the ring.
    if (FDownload) {
        FDownload(Data, static_cast<std::uint32_t>(Size));
    }
    std::unique_lock lock(FLock);
    std::size_t done = 0;
    while (done < Size) {
        // On a full ring this waits for the reader. Each wake counts as activity, so a slow reader
        // never looks like server silence. The connect limits are checked here because the
        // transfer cannot poll MustStop while this callback blocks.
        while (FCount == FRing.size() && !FAborted) {
            FChanged.wait_for(lock, std::chrono::milliseconds(PollMilliseconds));
            FLastActivity = TClock::now().time_since_epoch().count();
            if (const TUrlStreamFailure limit = ConnectLimitReached(); limit != TUrlStreamFailure::None) {
                Fail(limit);
            }
        }
        if (FAborted) {
            return;
        }
        // Writes at the tail, at most up to the ring's end, so a chunk that wraps is copied in two
        // passes. For example, with a ring of 10, head 7 and count 2, the tail is 9 and one byte
        // fits before the wrap.
        const std::size_t tail = (FHead + FCount) % FRing.size();
        const std::size_t take = std::min({Size - done, FRing.size() - FCount, FRing.size() - tail});
        std::memcpy(FRing.data() + tail, Data + done, take);
        // Keeps a copy of the first 16 audio bytes, which stays intact when the reader takes those
        // bytes from the ring.
        if (FFirstBytes.size() < FirstBytesWanted) {
            FFirstBytes.append(Data + done, std::min(take, FirstBytesWanted - FFirstBytes.size()));
        }
        FCount += take;
        FDownloaded += take;
        done += take;
        // Wakes Read, and Connect while it waits for the first bytes.
        FChanged.notify_all();
    }
}

void TNetworkStream::QueueMetadata(std::string Text)
{
    // A repeat of the last text is dropped. FLastMetadata is used only by the network thread, so
    // it is compared before FLock is taken.
    if (Text == FLastMetadata) {
        return;
    }
    FLastMetadata = Text;
    std::lock_guard lock(FLock);
    // For example, the 80 KiB default ring gives 81920 / 256 = 320 bytes. A change within 320
    // audio bytes of the last entry replaces that entry's text but keeps its position.
    const std::uint64_t spacing = std::max<std::size_t>(1, FRing.size() / MaximumPendingMetadata);
    if (!FPendingMetadata.empty() && FDownloaded - FPendingMetadata.back().FPosition < spacing) {
        FPendingMetadata.back().FText = std::move(Text);
        return;
    }
    // The position is the count of audio bytes received so far, so the text applies from the next
    // audio byte.
    FPendingMetadata.push_back({FDownloaded, std::move(Text)});
}

std::optional<std::string> TNetworkStream::FirstPendingMetadata() const
{
    std::lock_guard lock(FLock);
    if (FPendingMetadata.empty()) {
        return std::nullopt;
    }
    // Returns a copy, and the entry stays queued for Read.
    return FPendingMetadata.front().FText;
}

void TNetworkStream::SetMetadataProc(TMetadataProc Metadata)
{
    // Not locked: only the reader's thread sets and uses FMetadata.
    FMetadata = std::move(Metadata);
}

bool TNetworkStream::IsIcyReply() const
{
    return FIcyReply;
}

const std::vector<std::string>& TNetworkStream::HeaderLines() const
{
    // Returned by reference without the lock, because FHeaderLines is read-only once the headers
    // are done.
    return FHeaderLines;
}

std::string TNetworkStream::ContentType() const
{
    return FContentType;
}

std::string TNetworkStream::FirstBytes() const
{
    std::lock_guard lock(FLock);
    return FFirstBytes;
}

int TNetworkStream::Read(std::uint8_t* Buffer, int Size)
{
    std::unique_lock lock(FLock);
    while (true) {
        // Wakes for new data, the end of the transfer or an abort. After the end with an empty
        // ring, it falls through and returns 0.
        FChanged.wait(lock, [this] { return FAborted || FFinished || FCount > 0; });
        if (FAborted) {
            return -1;
        }
        // Fires every queued entry whose position the reader has reached, oldest first, before
        // handing out any data.
        if (FPendingMetadata.empty() || FPendingMetadata.front().FPosition > FRead) {
            break;
        }
        const std::string text = std::move(FPendingMetadata.front().FText);
        const std::uint64_t position = FPendingMetadata.front().FPosition;
        FPendingMetadata.pop_front();
        // The procedure runs unlocked, so it may call back into the stream, for example Position,
        // and the network thread can keep filling the ring.
        lock.unlock();
        if (FMetadata) {
            FMetadata(text, position);
        }
        lock.lock();
    }
    // An empty ring here means the transfer has finished, so 0 reports the end; a Size that is not
    // positive also returns 0.
    if (FCount == 0 || Size <= 0) {
        return 0;
    }
    // Reads only up to the ring's end; a wrapped remainder comes on the next call.
    std::size_t take = std::min({static_cast<std::size_t>(Size), FCount, FRing.size() - FHead});
    if (!FPendingMetadata.empty()) {
        // Stops at the next queued position, so its metadata fires exactly when the reader gets
        // there. For example, with FRead at 1000 and an entry at 1200, at most 200 bytes are read.
        take = std::min<std::size_t>(take, FPendingMetadata.front().FPosition - FRead);
    }
    std::memcpy(Buffer, FRing.data() + FHead, take);
    FHead = (FHead + take) % FRing.size();
    FCount -= take;
    FRead += take;
    // Wakes a writer waiting for room.
    FChanged.notify_all();
    return static_cast<int>(take);
}

std::uint64_t TNetworkStream::Position(TFilePosition Mode) const
{
    std::lock_guard lock(FLock);
    switch (Mode) {
    case TFilePosition::Current:
        return FRead;
    case TFilePosition::Download:
        return FDownloaded;
    case TFilePosition::End:
        // End reports the ring's capacity, not the stream's length, which a live stream does not
        // have.
        return FRing.size();
    }
    // Reached only for a Mode outside the three cases.
    return AudioPositionError;
}

void TNetworkStream::Abort()
{
    std::lock_guard lock(FLock);
    // Fail needs FLock held; if a failure was already recorded, it stays.
    Fail(TUrlStreamFailure::Aborted);
}

void TNetworkStream::Close()
{
    Abort();
    // The thread is joinable only if Connect started it, so closing a stream that never connected
    // only aborts it.
    if (FThread.joinable()) {
        FThread.join();
    }
}
