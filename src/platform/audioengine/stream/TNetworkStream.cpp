#include "platform/audioengine/stream/TNetworkStream.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

#include <curl/curl.h>

#include "platform/audioengine/stream/TPlaylistEntry.h"

namespace {

constexpr std::size_t DefaultBufferSize = 80 * 1024;
constexpr std::size_t MinimumBufferSize = 16 * 1024;
constexpr std::size_t MaximumBufferSize = 1024 * 1024;
constexpr std::size_t BufferSeconds = 5;
constexpr std::size_t FirstBytesWanted = 16;
constexpr std::size_t MaximumHeaderLines = 256;
constexpr std::size_t MaximumPendingMetadata = 16;
constexpr std::size_t MaximumPlaylistSize = 64 * 1024;
constexpr auto PollMilliseconds = 500;

std::string Lower(std::string Text)
{
    std::transform(Text.begin(), Text.end(), Text.begin(), [](unsigned char c) { return std::tolower(c); });
    return Text;
}

// Value of the header Name (lower case) among Lines, leading blanks removed; empty when absent.
std::string HeaderValue(const std::vector<std::string>& Lines, const std::string& Name)
{
    for (const std::string& line : Lines) {
        const auto colon = line.find(':');
        if (colon != std::string::npos && Lower(line.substr(0, colon)) == Name) {
            const auto start = line.find_first_not_of(" \t", colon + 1);
            return start == std::string::npos ? std::string() : line.substr(start);
        }
    }
    return {};
}

std::size_t BufferSizeFor(const std::string& Kilobits)
{
    std::size_t rate = 0;
    for (const char c : Kilobits) {
        if (!std::isdigit(static_cast<unsigned char>(c)) || rate > MaximumBufferSize) {
            break;
        }
        rate = rate * 10 + static_cast<std::size_t>(c - '0');
    }
    if (rate == 0) {
        return DefaultBufferSize;
    }
    return std::clamp(rate * 1000 / 8 * BufferSeconds, MinimumBufferSize, MaximumBufferSize);
}

} // namespace

TNetworkStream::TNetworkStream(std::string Url, TSettings Settings, TDownloadProc Download)
    : FUrl(std::move(Url)), FSettings(std::move(Settings)), FDownload(std::move(Download))
{}

TNetworkStream::~TNetworkStream()
{
    Close();
    if (FMulti) {
        curl_multi_remove_handle(FMulti, FEasy);
        curl_multi_cleanup(FMulti);
    }
    curl_easy_cleanup(FEasy);
    curl_slist_free_all(FRequestHeaders);
    curl_slist_free_all(FReplyAliases);
}

bool TNetworkStream::Connect()
{
    SetUp();
    FLastActivity = TClock::now().time_since_epoch().count();
    FThread = std::thread(&TNetworkStream::Run, this);
    std::unique_lock lock(FLock);
    FChanged.wait_for(lock, std::chrono::milliseconds(FSettings.FTimeoutMilliseconds + 1000), [this] {
        return FAborted || FFinished ||
               (FHeadersDone && !FPlaylist && FFirstBytes.size() >= FirstBytesWanted);
    });
    return !FAborted && FHeadersDone && (FPlaylist ? FFinished && !FPlaylistBody.empty() : FDownloaded > 0);
}

bool TNetworkStream::IsPlaylist() const
{
    return FPlaylist;
}

std::string TNetworkStream::PlaylistBody() const
{
    std::lock_guard lock(FLock);
    return FPlaylistBody;
}

void TNetworkStream::SetUp()
{
    static std::once_flag globalInit;
    std::call_once(globalInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    FEasy = curl_easy_init();
    FMulti = curl_multi_init();
    FRequestHeaders = curl_slist_append(nullptr, "Icy-MetaData: 1");
    FReplyAliases = curl_slist_append(nullptr, "ICY 200 OK");
    curl_easy_setopt(FEasy, CURLOPT_URL, FUrl.c_str());
    curl_easy_setopt(FEasy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(FEasy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(FEasy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(FEasy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(FEasy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(FEasy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(FSettings.FTimeoutMilliseconds));
    if (!FSettings.FAgent.empty()) {
        curl_easy_setopt(FEasy, CURLOPT_USERAGENT, FSettings.FAgent.c_str());
    }
    curl_easy_setopt(FEasy, CURLOPT_HTTPHEADER, FRequestHeaders);
    curl_easy_setopt(FEasy, CURLOPT_HTTP200ALIASES, FReplyAliases);
    curl_easy_setopt(FEasy, CURLOPT_HEADERFUNCTION, &TNetworkStream::HeaderCallback);
    curl_easy_setopt(FEasy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(FEasy, CURLOPT_WRITEFUNCTION, &TNetworkStream::WriteCallback);
    curl_easy_setopt(FEasy, CURLOPT_WRITEDATA, this);
    curl_multi_add_handle(FMulti, FEasy);
}

void TNetworkStream::Run()
{
    int running = 1;
    while (running > 0 && !TimedOut()) {
        {
            std::lock_guard lock(FLock);
            if (FAborted) {
                break;
            }
        }
        if (curl_multi_perform(FMulti, &running) != CURLM_OK || running == 0) {
            break;
        }
        curl_multi_poll(FMulti, nullptr, 0, PollMilliseconds, nullptr);
    }
    Finish();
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
    const auto idle = TClock::now().time_since_epoch().count() - FLastActivity.load();
    return TClock::duration(idle) > std::chrono::milliseconds(FSettings.FTimeoutMilliseconds);
}

std::size_t TNetworkStream::HeaderCallback(char* Data, std::size_t Size, std::size_t Count, void* Self)
{
    auto* stream = static_cast<TNetworkStream*>(Self);
    std::string line(Data, Size * Count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    return stream->HeaderLine(std::move(line)) ? Size * Count : 0;
}

bool TNetworkStream::HeaderLine(std::string Line)
{
    FLastActivity = TClock::now().time_since_epoch().count();
    const std::string lower = Lower(Line.substr(0, 5));
    if (lower.starts_with("http/") || lower.starts_with("icy ")) {
        FPendingHeaders.clear();
    }
    if (!Line.empty()) {
        FPendingHeaders.push_back(std::move(Line));
        return FPendingHeaders.size() <= MaximumHeaderLines;
    }
    long code = 0;
    curl_easy_getinfo(FEasy, CURLINFO_RESPONSE_CODE, &code);
    const bool redirect = code >= 300 && code < 400 && !HeaderValue(FPendingHeaders, "location").empty();
    if (code < 200 || redirect) {
        return true;
    }
    if (code >= 300) {
        return false;
    }
    HeadersComplete();
    return true;
}

void TNetworkStream::HeadersComplete()
{
    FHeaderLines = FPendingHeaders;
    FIcyReply = !FHeaderLines.empty() && Lower(FHeaderLines.front()).starts_with("icy");
    FContentType = HeaderValue(FHeaderLines, "content-type");
    FPlaylist = IsPlaylistContentType(FContentType);
    FParser = std::make_unique<TIcyMetadataParser>(
        ParseIcyMetadataInterval(HeaderValue(FHeaderLines, "icy-metaint")));
    {
        std::lock_guard lock(FLock);
        FRing.resize(BufferSizeFor(HeaderValue(FHeaderLines, "icy-br")));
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
    if (!FParser) {
        return 0;
    }
    FLastActivity = TClock::now().time_since_epoch().count();
    if (FPlaylist) {
        std::lock_guard lock(FLock);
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
    return FAborted ? 0 : Size;
}

void TNetworkStream::PushAudio(const char* Data, std::size_t Size)
{
    if (FDownload) {
        FDownload(Data, static_cast<std::uint32_t>(Size));
    }
    std::unique_lock lock(FLock);
    std::size_t done = 0;
    while (done < Size) {
        while (FCount == FRing.size() && !FAborted) {
            FChanged.wait_for(lock, std::chrono::milliseconds(PollMilliseconds));
            FLastActivity = TClock::now().time_since_epoch().count();
        }
        if (FAborted) {
            return;
        }
        const std::size_t tail = (FHead + FCount) % FRing.size();
        const std::size_t take = std::min({Size - done, FRing.size() - FCount, FRing.size() - tail});
        std::memcpy(FRing.data() + tail, Data + done, take);
        if (FFirstBytes.size() < FirstBytesWanted) {
            FFirstBytes.append(Data + done, std::min(take, FirstBytesWanted - FFirstBytes.size()));
        }
        FCount += take;
        FDownloaded += take;
        done += take;
        FChanged.notify_all();
    }
}

void TNetworkStream::QueueMetadata(std::string Text)
{
    if (Text == FLastMetadata) {
        return;
    }
    FLastMetadata = Text;
    std::lock_guard lock(FLock);
    FPendingMetadata.push_back({FDownloaded, std::move(Text)});
    if (FPendingMetadata.size() > MaximumPendingMetadata) {
        FPendingMetadata.pop_front();
    }
}

std::optional<std::string> TNetworkStream::FirstPendingMetadata() const
{
    std::lock_guard lock(FLock);
    if (FPendingMetadata.empty()) {
        return std::nullopt;
    }
    return FPendingMetadata.front().FText;
}

void TNetworkStream::SetMetadataProc(TMetadataProc Metadata)
{
    FMetadata = std::move(Metadata);
}

bool TNetworkStream::IsIcyReply() const
{
    return FIcyReply;
}

const std::vector<std::string>& TNetworkStream::HeaderLines() const
{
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
        FChanged.wait(lock, [this] { return FAborted || FFinished || FCount > 0; });
        if (FAborted) {
            return -1;
        }
        if (FPendingMetadata.empty() || FPendingMetadata.front().FPosition > FRead) {
            break;
        }
        const std::string text = std::move(FPendingMetadata.front().FText);
        const std::uint64_t position = FPendingMetadata.front().FPosition;
        FPendingMetadata.pop_front();
        lock.unlock();
        if (FMetadata) {
            FMetadata(text, position);
        }
        lock.lock();
    }
    if (FCount == 0 || Size <= 0) {
        return 0;
    }
    std::size_t take = std::min({static_cast<std::size_t>(Size), FCount, FRing.size() - FHead});
    if (!FPendingMetadata.empty()) {
        take = std::min<std::size_t>(take, FPendingMetadata.front().FPosition - FRead);
    }
    std::memcpy(Buffer, FRing.data() + FHead, take);
    FHead = (FHead + take) % FRing.size();
    FCount -= take;
    FRead += take;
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
        return FRing.size();
    }
    return AudioPositionError;
}

void TNetworkStream::Abort()
{
    {
        std::lock_guard lock(FLock);
        FAborted = true;
    }
    FChanged.notify_all();
    if (FMulti) {
        curl_multi_wakeup(FMulti);
    }
}

void TNetworkStream::Close()
{
    Abort();
    if (FThread.joinable()) {
        FThread.join();
    }
}
