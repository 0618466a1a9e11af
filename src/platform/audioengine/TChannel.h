#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/audioengine/TAudioTypes.h"
#include "platform/audioengine/decode/TSampleQueue.h"

class TDecoder;
class TEncoder;
class TNetworkStream;
class TSyncDispatcher;

// One stream of the engine: a file or a URL stream, its decoder thread, the queue of decoded sound the
// mixer plays from, its tags, syncs and volume effects.
//
// Threads: the caller's (creation, tags, syncs, effects, seek, free), the decoder thread (decodes into
// the queue; for URL streams it also reaches the metadata positions), the mixer thread (MixInto) and the
// network thread of a URL stream (inside TNetworkStream). Sync procedures run on the sync dispatcher.
class TChannel
{
public:
    ~TChannel();
    TChannel(const TChannel&) = delete;
    TChannel& operator=(const TChannel&) = delete;

    // Nothing when the file cannot be decoded.
    static std::shared_ptr<TChannel> OpenFile(TAudioHandle Handle, TSyncDispatcher& Syncs,
                                              const std::string& Path);
    // Decodes an already connected stream and ends its connect phase; nothing, with the reason in Failure,
    // when its format cannot be decoded or the connection ended first. The buffer is sized by the
    // stream's real rate when the decoder learns it from the stream's headers.
    static std::shared_ptr<TChannel> OpenUrl(TAudioHandle Handle, TSyncDispatcher& Syncs,
                                             std::unique_ptr<TNetworkStream> Network,
                                             TUrlStreamFailure& Failure);

    TAudioHandle Handle() const { return FHandle; }
    std::uint32_t ChannelType() const { return FChannelType; }
    // 0 until known: a stream learns them from its first frames.
    int SourceRate() const { return FSourceRate; }
    int SourceChannels() const { return FSourceChannels; }
    // The stream ended because its data gave no sound (see TDecoder::DecodeNext).
    bool IsNotAudio() const { return FNotAudio; }
    bool HasSound() const { return FHasSound; }

    std::uint64_t FilePosition(TFilePosition Mode) const;
    // NUL-separated items ending with an empty item; Meta is the bare text (inside a META sync procedure,
    // the text of the block that fired it). Nothing when absent.
    std::optional<std::string> Tags(TTagKind Kind) const;
    std::uint64_t Length() const;
    bool SetPosition(std::uint64_t Bytes);

    void AddSync(TAudioHandle Sync, TSyncKind Kind, TSyncProc Proc);
    bool RemoveSync(TAudioHandle Sync);
    void SetEffect(TAudioHandle Effect, float Level);
    std::optional<float> EffectLevel(TAudioHandle Effect) const;
    bool RemoveEffect(TAudioHandle Effect);

    // Attached encoders get every frame the mixer takes from the channel, before its volume.
    void AttachEncoder(const std::shared_ptr<TEncoder>& Encoder);
    void DetachEncoder(const std::shared_ptr<TEncoder>& Encoder);

    // Playing means handed to the mixer; stopped by Stop, by its end, or by Free.
    void SetPlaying(bool Playing);
    TChannelActivity Activity() const;

    // Mixer thread: adds the next Frames frames, at the channel's volume, to Mix. False when the channel
    // has handed over its last frame (it then stops itself and fires its END syncs; the output still
    // holds up to two blocks). A URL stream whose received data ran out fires STALL 0 and stays silent
    // until a quarter of a second is decoded again (or its end comes), then fires STALL 1.
    bool MixInto(float* Mix, std::size_t Frames);
    // Mixer thread: true while the channel starts to play and has not yet decoded Frames frames (nor
    // reached its end, nor run out of received data). Such a channel is not mixed yet, so that the output
    // begins with its first decoded sound instead of a block of silence.
    bool IsStarting(std::size_t Frames);

    // Stops the decoder and network threads and drops every sync not yet started. A sync procedure that is
    // already running is not waited for.
    void Free();

private:
    struct TSync
    {
        TAudioHandle FHandle;
        TSyncKind FKind;
        TSyncProc FProc;
    };

    TChannel(TAudioHandle Handle, TSyncDispatcher& Syncs);
    void Start(std::unique_ptr<TDecoder> Decoder);
    void DecodeLoop();
    void MetadataReached(const std::string& Text, std::uint64_t Position);
    // MetaText: the text a META sync procedure reads as the channel's Meta tag while it runs.
    void FireSyncs(TSyncKind Kind, std::uint32_t Data, const std::optional<std::string>& MetaText = {});
    void UpdateVolume(); // with FEffectLock held

    const TAudioHandle FHandle;
    TSyncDispatcher& FSyncs;
    std::weak_ptr<TChannel> FSelf;
    // Set before the decoder thread starts; read-only afterwards.
    std::uint32_t FChannelType = TChannelType::Unknown;
    std::optional<double> FDuration;
    std::optional<std::uint64_t> FFileSize;
    std::unique_ptr<TNetworkStream> FNetwork;

    // Guarded by FDecoderLock: the decoder thread decodes, a seeking caller repositions.
    mutable std::mutex FDecoderLock;
    std::unique_ptr<TDecoder> FDecoder;

    TSampleQueue FQueue;
    std::thread FThread;
    std::atomic<bool> FFreed{false};
    // Written by the decoder thread.
    std::atomic<std::uint64_t> FFileReadPosition{0};
    std::atomic<int> FSourceRate{0};
    std::atomic<int> FSourceChannels{0};
    std::atomic<bool> FNotAudio{false};
    std::atomic<bool> FHasSound{false};
    // Wakes a decoder thread that waits for the first play, or that reached the end of its data, for a
    // seek or for Free.
    std::mutex FResumeLock;
    std::condition_variable FResume;
    bool FDecodeStarted = false; // guarded by FResumeLock

    // Guarded by FTagLock.
    mutable std::mutex FTagLock;
    std::optional<std::string> FMetaText;
    std::vector<std::string> FComments;

    // Guarded by FSyncLock.
    mutable std::mutex FSyncLock;
    std::vector<TSync> FSyncList;
    // Only touched by the sync thread: the text of the block whose META sync procedure runs, so that
    // blocks reached in quick succession each report their own text.
    std::optional<std::string> FSyncMetaText;

    // Guarded by FEffectLock; FVolume is their product, read by the mixer thread.
    mutable std::mutex FEffectLock;
    std::map<TAudioHandle, float> FEffects;
    std::atomic<float> FVolume{1.0f};

    // Guarded by FEncoderLock.
    std::mutex FEncoderLock;
    std::vector<std::shared_ptr<TEncoder>> FEncoders;

    std::atomic<bool> FPlaying{false};
    std::atomic<bool> FStalled{false}; // written by the mixer thread
    std::vector<float> FScratch;       // only touched by the mixer thread
    bool FStarted = false;             // only touched by the mixer thread
};
