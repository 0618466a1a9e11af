#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audioengine/TAudioTypes.h"
#include "platform/audioengine/stream/TIcyMetadataParser.h"

class THttpHandle;

// The value of the header Name (lower case) among a reply's header Lines, leading blanks removed; empty
// when absent.
std::string ReplyHeaderValue(const std::vector<std::string>& Lines, const std::string& Name);

// The network buffer for a reply's icy-br text (kilobits per second, leading digits): five seconds of
// audio between 16 KiB and 1 MiB, or 80 KiB when the text starts with no positive number.
std::size_t BufferSizeForBitrate(const std::string& Kilobits);

// One HTTP/ICY connection read on its own network thread into a bounded buffer. The connection is set up
// as every connection of the program is (THttpHandle): the user's proxy, the agent text without control
// characters, http and https only.
//
// The network thread asks for ICY metadata ("Icy-MetaData: 1"), accepts "ICY 200 OK" replies, strips the
// metadata from the audio, hands every audio block to the download procedure, and queues each changed
// metadata text at the audio byte position where it stood. The reader (the channel's decoder) takes the
// audio with Read; when it reaches a queued text's position the metadata procedure runs on the reader's
// thread. A connection that brings no data for the time-out ends (a full buffer waiting for the reader
// does not count as silence). Only a changed text is queued. Every change ahead of the reader waits, except
// that changes closer together than 1/256 of the buffer share one entry (the first one's position, the
// latest text): the newest text is never lost, and a server that sends metadata without end cannot fill
// the memory (about 257 entries fit between the reader and the end of the buffer).
//
// Limits against hostile servers: at most 256 header lines, 5 redirects (http and https only), metadata
// blocks of at most 4080 bytes.
//
// A reply whose Content-Type names a playlist is not a stream: its body (at most 64 KiB) is kept for
// PlaylistBody and handed to nobody.
//
// Positions count audio bytes since the connection began: Download = received, Current = read by the
// reader; End is the buffer's size (five seconds of audio at the reply's icy-br, or 80 KiB without it, until
// SetByteRate gives the stream's real rate), so Download − Current never exceeds End.
//
// Until EndConnectPhase the connection also ends, within about 100 ms, when the limits' IsAborted says so
// or their deadline passes: a reader blocked in Read (the decoder probing the format) then gets -1.
class TNetworkStream
{
public:
    struct TSettings
    {
        std::string FAgent;
        int FTimeoutMilliseconds = 5000;
    };
    // Runs on the reader's thread, inside Read, when it reaches the audio byte (counted from the start of
    // the stream, metadata excluded) at which the metadata block stood.
    using TMetadataProc = std::function<void(const std::string& Text, std::uint64_t Position)>;

    TNetworkStream(std::string Url, TSettings Settings, TDownloadProc Download, TConnectLimits Limits = {});
    ~TNetworkStream();
    TNetworkStream(const TNetworkStream&) = delete;
    TNetworkStream& operator=(const TNetworkStream&) = delete;

    // Starts the network thread and waits until the reply's headers and the first audio bytes are in (for
    // a playlist: its whole body). False on a connection failure, an error reply, no data or the time-out.
    bool Connect();
    // Why Connect failed, or why the connection ended; None while nothing went wrong.
    TUrlStreamFailure Failure() const;
    // The stream is open: the limits no longer apply (and are no longer read).
    void EndConnectPhase();
    // The stream's real rate, once the decoder knows it: the buffer becomes five seconds of it (never less
    // than what it holds).
    void SetByteRate(std::uint64_t BytesPerSecond);
    bool IsPlaylist() const;
    std::string PlaylistBody() const;
    void SetMetadataProc(TMetadataProc Metadata);

    // Reply headers, valid after a successful Connect.
    bool IsIcyReply() const;
    const std::vector<std::string>& HeaderLines() const;
    std::string ContentType() const;
    std::string FirstBytes() const;

    // Blocks until some audio is buffered; 0 once the connection ended and the buffer is empty, -1 after
    // Abort.
    int Read(std::uint8_t* Buffer, int Size);
    std::uint64_t Position(TFilePosition Mode) const;
    // The text of the earliest metadata block received that the reader has not reached yet.
    std::optional<std::string> FirstPendingMetadata() const;
    // Ends the connection and wakes a blocked reader for good.
    void Abort();
    // Abort, then waits for the network thread to end.
    void Close();

private:
    struct TPendingMetadata
    {
        std::uint64_t FPosition;
        std::string FText;
    };
    using TClock = std::chrono::steady_clock;

    void SetUp();
    void Run();
    void Finish();
    bool MustStop();
    TUrlStreamFailure ConnectLimitReached();
    void Fail(TUrlStreamFailure Failure); // with FLock held
    bool HeaderLine(std::string Line);
    void HeadersComplete();
    std::size_t Body(const char* Data, std::size_t Size);
    void PushAudio(const char* Data, std::size_t Size);
    void QueueMetadata(std::string Text);
    bool TimedOut() const;
    static std::size_t HeaderCallback(char* Data, std::size_t Size, std::size_t Count, void* Self);
    static std::size_t WriteCallback(char* Data, std::size_t Size, std::size_t Count, void* Self);

    const std::string FUrl;
    const TSettings FSettings;
    const TDownloadProc FDownload;

    // Made by Connect, then only touched by the network thread.
    std::unique_ptr<THttpHandle> FHandle;

    // Only touched by the network thread.
    std::vector<std::string> FPendingHeaders;
    std::unique_ptr<TIcyMetadataParser> FParser;
    std::string FLastMetadata;

    // Set by the network thread before FHeadersDone is set; read-only afterwards.
    std::vector<std::string> FHeaderLines;
    bool FIcyReply = false;
    bool FPlaylist = false;
    std::string FContentType;

    // Guarded by FLock.
    mutable std::mutex FLock;
    std::condition_variable FChanged;
    std::vector<char> FRing;
    std::size_t FHead = 0;
    std::size_t FCount = 0;
    std::uint64_t FDownloaded = 0;
    std::uint64_t FRead = 0;
    std::string FFirstBytes;
    std::string FPlaylistBody;
    std::deque<TPendingMetadata> FPendingMetadata;
    bool FHeadersDone = false;
    bool FFinished = false;
    bool FAborted = false;
    TUrlStreamFailure FFailure = TUrlStreamFailure::None;

    // Guarded by FConnectLock: read by the network thread, ended by the opening caller.
    std::mutex FConnectLock;
    TConnectLimits FLimits;
    bool FConnecting = true;

    // Only touched by the reader's thread.
    TMetadataProc FMetadata;

    std::atomic<TClock::rep> FLastActivity{0}; // written by the network thread
    std::thread FThread;
};
