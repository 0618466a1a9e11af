#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVPacket;
struct SwrContext;

// One source decoded by FFmpeg into the engine's format (interleaved stereo floats at EngineSampleRate).
// Not thread-safe: a channel uses it from one thread at a time (its decoder thread, or a seeking caller
// while it holds the channel's decoder lock).
class TDecoder
{
public:
    // Reads up to Size bytes of a stream: returns the count, 0 at its end, a negative value when aborted.
    using TReadProc = std::function<int(std::uint8_t* Buffer, int Size)>;

    ~TDecoder();
    TDecoder(const TDecoder&) = delete;
    TDecoder& operator=(const TDecoder&) = delete;

    // A file given by its path (UTF-8). Nothing when it cannot be opened or holds no decodable audio.
    static std::unique_ptr<TDecoder> OpenFile(const std::string& Path);
    // A stream read through Read, of the FFmpeg input format FormatName ("mp3", "aac", "ogg", "asf"), or
    // probed from at most a few kilobytes when FormatName is empty. Reads only what the format's header
    // needs before it returns.
    static std::unique_ptr<TDecoder> OpenStream(TReadProc Read, const std::string& FormatName);

    std::uint32_t ChannelType() const;
    int SourceRate() const;
    int SourceChannels() const;
    std::optional<double> Duration() const;
    // The encoded stream's bit rate as its headers give it (bits per second), 0 when they do not.
    std::int64_t BitRate() const;
    // Files only: the byte the demuxer reads next, and the file's size.
    std::uint64_t FilePosition() const;
    std::optional<std::uint64_t> FileSize() const;
    // Vorbis comments "NAME=value" (Ogg) or header values "name=value" (ASF), one per item.
    std::vector<std::string> Comments() const;

    // Decodes until at least one frame of sound is appended to Samples; false at the end of the data.
    // A stream ends early when its data gives no sound: 64 KiB after its header without a first sound, or
    // 1 MiB between two sounds (room for the headers of a chained Ogg link with a picture).
    bool DecodeNext(std::vector<float>& Samples);
    // The stream ended because its data gave no sound for too long.
    bool IsNotAudio() const { return FNotAudio; }
    // Some sound has been decoded.
    bool HasSound() const { return FHeard; }
    // True once after the comments changed mid-stream (a new link of a chained Ogg stream).
    bool TakeCommentsChanged();
    bool Seek(double Seconds);

private:
    TDecoder();
    bool OpenCodec();
    bool Convert(const AVFrame* Frame, std::vector<float>& Samples);
    static int ReadPacket(void* Opaque, std::uint8_t* Buffer, int Size);

    TReadProc FRead;
    AVIOContext* FIO = nullptr;
    AVFormatContext* FFormat = nullptr;
    AVCodecContext* FCodec = nullptr;
    SwrContext* FResampler = nullptr;
    AVPacket* FPacket = nullptr;
    AVFrame* FFrame = nullptr;
    int FStreamIndex = -1;
    bool FDraining = false;
    // Stream bytes read since the header (FOpen: it has been read), or since the last sound (FHeard).
    std::uint64_t FBytesWithoutSound = 0;
    bool FOpen = false;
    bool FHeard = false;
    bool FNotAudio = false;
    bool FCommentsChanged = false;
    // Input format the resampler was set up for.
    int FResamplerFormat = -1;
    int FResamplerRate = 0;
    int FResamplerChannels = 0;
};
