#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

// Values shared by the engine's callers and its stages. Numbers match the codes the rest of the program
// stores and compares (stream types, tag kinds, sync kinds, file position modes).

using TAudioHandle = std::uint32_t;

// Stream type codes reported by TAudioEngine::ChannelGetInfo.
namespace TChannelType {
constexpr std::uint32_t Unknown = 0x10000; // decodable, but none of the kinds below
constexpr std::uint32_t Ogg = 0x10002;     // Ogg Vorbis
constexpr std::uint32_t Mp3 = 0x10005;
constexpr std::uint32_t Wma = 0x10300;
constexpr std::uint32_t WmaMp3 = 0x10301; // MP3 inside an ASF container
constexpr std::uint32_t Aac = 0x10B00;    // raw AAC (ADTS)
constexpr std::uint32_t Mp4 = 0x10B01;    // AAC inside MP4: its bytes are not an .aac file
constexpr std::uint32_t Opus = 0x11200;   // Ogg Opus
} // namespace TChannelType

enum class TFilePosition : std::uint32_t
{
    Current = 0,  // next byte the decoder reads
    Download = 1, // bytes received so far (files: their size)
    End = 2       // files: their size; URL streams: the network buffer's size
};

enum class TTagKind : std::uint32_t
{
    Ogg = 2,     // Vorbis comments "NAME=value"
    Http = 3,    // reply header lines of an HTTP reply
    Icy = 4,     // reply header lines of an "ICY 200 OK" reply
    Meta = 5,    // the last ICY metadata text the decoder has reached (before that, the first received)
    Wma = 8,     // ASF header values "name=value"
    WmaMeta = 11 // reserved; never present yet
};

enum class TSyncKind : std::uint32_t
{
    End = 2,   // the channel played its last sample
    Meta = 4,  // the decoder reached a changed ICY metadata text; data: the low 32 bits of its audio byte position
    Stall = 6, // data 0: a URL stream ran dry; data 1: it plays again
    OggChange = 12,
    WmaChange = 0x10100, // reserved; never fired yet
    WmaMeta = 0x10101    // reserved; never fired yet
};

enum class TChannelActivity
{
    Stopped,
    Playing,
    Stalled
};

// Parameters of the volume effect: level 1.0 leaves the sound unchanged, above 1.0 amplifies.
struct TVolumeParameters
{
    std::int32_t FChannel = 0;
    float FVolume = 1.0f;
};

// A sync procedure. Runs on the engine's sync thread, never on the caller's.
using TSyncProc = std::function<void(TAudioHandle Sync, TAudioHandle Channel, std::uint32_t Data)>;

// A download procedure: every block of a URL stream's audio bytes, ICY metadata removed, in order.
// Runs on the stream's network thread.
using TDownloadProc = std::function<void(const char* Buffer, std::uint32_t Length)>;

// What ends the opening of a URL stream early, besides the network time-out. IsAborted is asked on the
// stream's network thread about every 100 ms until the stream is open; whatever it reads must outlive
// the opening call.
struct TConnectLimits
{
    std::function<bool()> IsAborted;
    std::chrono::steady_clock::time_point Deadline = std::chrono::steady_clock::time_point::max();
};

// Why a URL stream could not be opened.
enum class TUrlStreamFailure
{
    None,
    Connect, // no connection, or the server answered with an error
    Timeout, // the network time-out or the deadline passed
    Aborted, // IsAborted asked to stop
    NoAudio, // the server answered but sent nothing the decoder can play
};

// Every 64-bit position or length that cannot be given.
constexpr std::uint64_t AudioPositionError = ~std::uint64_t{0};

// Every channel is decoded to this format; byte positions and lengths of channels count in it
// (32-bit float, interleaved stereo, 44100 Hz: 352800 bytes per second).
constexpr int EngineSampleRate = 44100;
constexpr int EngineChannels = 2;
constexpr int EngineBytesPerFrame = EngineChannels * static_cast<int>(sizeof(float));
