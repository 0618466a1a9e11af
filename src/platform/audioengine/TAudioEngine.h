#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <QByteArray>
#include <QString>

#include "platform/audioengine/TAudioTypes.h"

class TChannel;
class TEncoder;
class TOutputMixer;
class TSyncDispatcher;

struct TChannelInfo
{
    int FFrequency = 0; // of the source
    int FChannels = 0;  // of the source
    std::uint32_t FChannelType = 0;
    bool FIsNotAudio = false; // the stream ended (or ends) because its data gave no sound
    bool FHasSound = false;   // the stream's decoder has given sound
};

// The audio engine: streams from files and URLs addressed by handles, decoded to one float pipeline with
// a volume effect per channel, mixed and played through one output; syncs on stream events.
//
// Handles are non-zero and never reused within one engine; 0 means failure. Every operation may be called
// from any thread except Free and the destructor, which must not run on the sync thread (they join it).
//
// Threads the engine runs: one mixer thread (output), one sync thread (every sync procedure, one at a
// time, in event order), and per stream a decoder thread plus, for URL streams, a network thread (the
// download procedure). A sync procedure may call any operation, including FreeStream on its own channel;
// Free waits for a running sync procedure, so it must not be called while one waits for the caller.
class TAudioEngine
{
public:
    TAudioEngine();
    ~TAudioEngine();
    TAudioEngine(const TAudioEngine&) = delete;
    TAudioEngine& operator=(const TAudioEngine&) = delete;

    // Opens the output of this name (see CreateAudioOutput): false when it is unknown or
    // cannot be opened, or when the engine is already initialised.
    bool Init(const std::string& OutputName);
    // Frees every stream and closes the output.
    void Free();
    bool IsInitialized() const;

    // Read at every connection made afterwards.
    void SetNetworkAgent(const std::string& Agent);
    // Bounds connecting and every silence of a connection; default 5000 ms. Values below 1 are ignored.
    void SetNetworkTimeout(int Milliseconds);

    // Connects (blocking the caller, bounded by the network time-out) and returns once the reply's headers
    // and the first bytes are in and the format is known. The download procedure gets every audio block.
    // A PLS or M3U playlist reply is followed once: its first stream address is played instead. Limits
    // can end the opening sooner (within about 100 ms of IsAborted or the deadline); on failure Failure,
    // when given, gets the reason.
    TAudioHandle CreateUrlStream(const std::string& Url, TDownloadProc Download, const TConnectLimits& Limits = {},
                                 TUrlStreamFailure* Failure = nullptr);
    TAudioHandle CreateFileStream(const QString& Path);
    bool FreeStream(TAudioHandle Stream);

    std::optional<TChannelInfo> GetChannelInfo(TAudioHandle Channel) const;
    // AudioPositionError for an unknown handle or a file of unknown size.
    std::uint64_t GetFilePosition(TAudioHandle Stream, TFilePosition Mode) const;
    // Header, ICY, Ogg and ASF tags: NUL-terminated items followed by an empty item. Meta: the text of the
    // last ICY metadata block the decoder has reached (inside a META sync procedure: of the block that
    // fired it), or before it reached one (decoding starts with the first Play) the first block received.
    // Nothing when the stream has no such tags.
    std::optional<QByteArray> GetTags(TAudioHandle Channel, TTagKind Kind) const;

    // The procedure runs on the sync thread each time the event happens.
    TAudioHandle SetSync(TAudioHandle Channel, TSyncKind Kind, TSyncProc Proc);
    bool RemoveSync(TAudioHandle Channel, TAudioHandle Sync);

    // A volume effect at level 1.0. Several effects on one channel multiply; the priority does not matter
    // for them and is accepted for symmetry with other effects.
    TAudioHandle AddVolumeEffect(TAudioHandle Channel, int Priority);
    bool RemoveEffect(TAudioHandle Effect);
    bool SetEffectParameters(TAudioHandle Effect, const TVolumeParameters& Parameters);
    std::optional<TVolumeParameters> GetEffectParameters(TAudioHandle Effect) const;

    // Restart plays a file stream from its beginning.
    bool Play(TAudioHandle Channel, bool Restart);
    bool Stop(TAudioHandle Channel);
    TChannelActivity GetActivity(TAudioHandle Channel) const;

    // Lengths and positions are bytes of the engine's format (EngineBytesPerFrame per frame).
    std::uint64_t GetLength(TAudioHandle Channel) const;
    // Negative for an unknown handle.
    double BytesToSeconds(TAudioHandle Channel, std::uint64_t Bytes) const;
    std::uint64_t SecondsToBytes(TAudioHandle Channel, double Seconds) const;
    // File streams only.
    bool SetPosition(TAudioHandle Channel, std::uint64_t Bytes);

    // Starts a command line (program and arguments, blanks separating them, double quotes grouping) that
    // gets the channel's sound as WAV on its standard input from then on, as the channel plays; the sound
    // is taken before the channel's volume effects. With a spool folder the command is deferred: the
    // sound is kept in a spool file there until RunEncoder (see TEncoder). 0 when the channel is unknown
    // or the command cannot be started (or, deferred, is not found). Freeing the channel leaves the
    // encoder waiting, without sound, for SetEncoderChannel.
    TAudioHandle StartEncoder(TAudioHandle Channel, const QString& CommandLine,
                              const QString& SpoolFolder = {});
    // Starts a deferred encoder's command, which gets the spooled sound first. True when it runs.
    bool RunEncoder(TAudioHandle Encoder);
    // Ends the command's input and waits until it has finished its output. True when the command ran and
    // ended well; false for an unknown handle.
    bool StopEncoder(TAudioHandle Encoder);
    bool SetEncoderChannel(TAudioHandle Encoder, TAudioHandle Channel);

private:
    struct TEncoderEntry
    {
        std::shared_ptr<TEncoder> FEncoder;
        TAudioHandle FChannel = 0; // 0 once its channel was freed
    };

    TAudioHandle NextHandle();
    TAudioHandle AddChannel(std::shared_ptr<TChannel> Channel);
    std::shared_ptr<TChannel> Find(TAudioHandle Channel) const;
    std::shared_ptr<TChannel> FindEffectChannel(TAudioHandle Effect) const;

    std::atomic<TAudioHandle> FLastHandle{0};

    // Guarded by FLock.
    mutable std::mutex FLock;
    std::unique_ptr<TSyncDispatcher> FSyncs;
    std::unique_ptr<TOutputMixer> FMixer;
    std::map<TAudioHandle, std::shared_ptr<TChannel>> FChannels;
    std::map<TAudioHandle, TAudioHandle> FEffectChannels; // effect → channel
    std::map<TAudioHandle, TEncoderEntry> FEncoders;
    std::string FAgent;
    int FTimeoutMilliseconds = 5000;
};
