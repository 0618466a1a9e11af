/*
 * Implements the engine as handle-keyed maps of channels, effect-to-channel links and encoders,
 * guarded by one mutex, with the mixer and sync dispatcher existing between Init and Free. Most
 * operations look a channel up under the lock, keep a shared reference, then call into it after
 * releasing the lock, so connecting, freeing channels and stopping encoders never hold FLock.
 * Channels are only added while the mixer exists, and Free empties the maps and takes the mixer in
 * one locked step, so the maps have entries only while the engine is initialised.
 */
#include "platform/audioengine/TAudioEngine.h"

#include <cmath>

#include "platform/audioengine/TChannel.h"
#include "platform/audioengine/TSyncDispatcher.h"
#include "platform/audioengine/encode/TCommandLine.h"
#include "platform/audioengine/encode/TEncoder.h"
#include "platform/audioengine/output/TAudioOutput.h"
#include "platform/audioengine/output/TOutputMixer.h"
#include "platform/audioengine/stream/TNetworkStream.h"
#include "platform/audioengine/stream/TPlaylistEntry.h"

namespace {
// 44100 frames times 8 bytes gives 352800 bytes of engine format per second.
constexpr double BytesPerSecond = static_cast<double>(EngineSampleRate) * EngineBytesPerFrame;
}

TAudioEngine::TAudioEngine() = default;

TAudioEngine::~TAudioEngine()
{
    Free();
}

bool TAudioEngine::Init(const std::string& OutputName)
{
    std::lock_guard lock(FLock);
    // A second Init fails instead of replacing a live mixer and its streams.
    if (FMixer) {
        return false;
    }
    auto output = CreateAudioOutput(OutputName);
    if (!output || !output->Open()) {
        return false;
    }
    FSyncs = std::make_unique<TSyncDispatcher>();
    FMixer = std::make_unique<TOutputMixer>(std::move(output));
    return true;
}

void TAudioEngine::Free()
{
    std::map<TAudioHandle, std::shared_ptr<TChannel>> channels;
    std::map<TAudioHandle, TEncoderEntry> encoders;
    std::unique_ptr<TOutputMixer> mixer;
    std::unique_ptr<TSyncDispatcher> syncs;
    {
        // Everything is moved out in one locked step, so every later call sees an uninitialised
        // engine; the teardown then runs unlocked, so a sync procedure that calls back into the
        // engine can take the lock and finish while the dispatcher waits for it.
        std::lock_guard lock(FLock);
        channels.swap(FChannels);
        encoders.swap(FEncoders);
        FEffectChannels.clear();
        mixer = std::move(FMixer);
        syncs = std::move(FSyncs);
    }
    for (auto& [handle, channel] : channels) {
        channel->Free();
    }
    mixer.reset();
    channels.clear();
    for (auto& [handle, entry] : encoders) {
        entry.FEncoder->Stop();
    }
    // The dispatcher goes last, after every channel opened with it has been freed and released.
    syncs.reset();
}

bool TAudioEngine::IsInitialized() const
{
    std::lock_guard lock(FLock);
    return FMixer != nullptr;
}

void TAudioEngine::SetNetworkAgent(const std::string& Agent)
{
    std::lock_guard lock(FLock);
    FAgent = Agent;
}

void TAudioEngine::SetNetworkTimeout(int Milliseconds)
{
    if (Milliseconds <= 0) {
        return;
    }
    std::lock_guard lock(FLock);
    FTimeoutMilliseconds = Milliseconds;
}

TAudioHandle TAudioEngine::NextHandle()
{
    // Pre-increment: the first handle is 1, so 0 keeps meaning failure; streams, syncs, effects
    // and encoders share this one sequence, so no two handles of any kind are equal.
    return ++FLastHandle;
}

TAudioHandle TAudioEngine::CreateUrlStream(const std::string& Url, TDownloadProc Download,
                                          const TConnectLimits& Limits, TUrlStreamFailure* Failure)
{
    TUrlStreamFailure ignored = TUrlStreamFailure::None;
    // failure refers to the caller's variable or a local one, so later steps assign it without
    // null checks. It starts as Connect, the reason any early return that does not set it reports,
    // an uninitialised engine included.
    TUrlStreamFailure& failure = Failure ? *Failure : ignored;
    failure = TUrlStreamFailure::Connect;
    TNetworkStream::TSettings settings;
    TSyncDispatcher* syncs = nullptr;
    {
        // Settings are copied under the lock so that connecting, which blocks, runs without it.
        std::lock_guard lock(FLock);
        settings.FAgent = FAgent;
        settings.FTimeoutMilliseconds = FTimeoutMilliseconds;
        syncs = FSyncs.get();
    }
    if (!syncs) {
        return 0;
    }
    auto network = std::make_unique<TNetworkStream>(Url, settings, Download, Limits);
    if (!network->Connect()) {
        failure = network->Failure();
        return 0;
    }
    // A playlist is followed one level only: its first entry is connected instead, and an empty
    // playlist or a second playlist reply gives NoAudio.
    if (network->IsPlaylist()) {
        const std::string entry = FirstPlaylistEntry(network->PlaylistBody());
        network.reset();
        if (entry.empty()) {
            failure = TUrlStreamFailure::NoAudio;
            return 0;
        }
        // Download is moved only here, into the stream that replaces the playlist one.
        network = std::make_unique<TNetworkStream>(entry, settings, std::move(Download), Limits);
        if (!network->Connect()) {
            failure = network->Failure();
            return 0;
        }
        if (network->IsPlaylist()) {
            failure = TUrlStreamFailure::NoAudio;
            return 0;
        }
    }
    const TAudioHandle handle = NextHandle();
    // OpenUrl gets failure to set its own reason. AddChannel gives 0 when OpenUrl returned nothing
    // or the engine was freed meanwhile, and only success resets failure to None.
    const TAudioHandle added = AddChannel(TChannel::OpenUrl(handle, *syncs, std::move(network), failure));
    if (added != 0) {
        failure = TUrlStreamFailure::None;
    }
    return added;
}

TAudioHandle TAudioEngine::CreateFileStream(const QString& Path)
{
    TSyncDispatcher* syncs = nullptr;
    {
        std::lock_guard lock(FLock);
        syncs = FSyncs.get();
    }
    if (!syncs || Path.isEmpty()) {
        return 0;
    }
    return AddChannel(TChannel::OpenFile(NextHandle(), *syncs, Path.toStdString()));
}

TAudioHandle TAudioEngine::AddChannel(std::shared_ptr<TChannel> Channel)
{
    if (!Channel) {
        return 0;
    }
    std::lock_guard lock(FLock);
    // Free may have run since the caller read FSyncs; the channel is then freed instead of being
    // stored in an engine without a mixer.
    if (!FMixer) {
        Channel->Free();
        return 0;
    }
    const TAudioHandle handle = Channel->Handle();
    FChannels.emplace(handle, std::move(Channel));
    return handle;
}

bool TAudioEngine::FreeStream(TAudioHandle Stream)
{
    std::shared_ptr<TChannel> channel;
    {
        std::lock_guard lock(FLock);
        const auto found = FChannels.find(Stream);
        if (found == FChannels.end()) {
            return false;
        }
        // Under the lock the channel is unlinked from every map, so no later call can reach it.
        // Encoders it fed are detached and marked 0, so they wait for SetEncoderChannel. FMixer is
        // set here because FChannels has entries only while the engine is initialised.
        channel = std::move(found->second);
        FChannels.erase(found);
        std::erase_if(FEffectChannels, [Stream](const auto& entry) { return entry.second == Stream; });
        for (auto& [handle, entry] : FEncoders) {
            if (entry.FChannel == Stream) {
                channel->DetachEncoder(entry.FEncoder);
                entry.FChannel = 0;
            }
        }
        FMixer->Remove(channel);
    }
    // Freed after the lock is released, when no handle reaches the channel any more.
    channel->Free();
    return true;
}

std::shared_ptr<TChannel> TAudioEngine::Find(TAudioHandle Channel) const
{
    std::lock_guard lock(FLock);
    const auto found = FChannels.find(Channel);
    // A shared reference keeps the channel alive for the caller even if FreeStream removes it
    // meanwhile.
    return found == FChannels.end() ? nullptr : found->second;
}

std::shared_ptr<TChannel> TAudioEngine::FindEffectChannel(TAudioHandle Effect) const
{
    std::lock_guard lock(FLock);
    const auto effect = FEffectChannels.find(Effect);
    if (effect == FEffectChannels.end()) {
        return nullptr;
    }
    const auto found = FChannels.find(effect->second);
    return found == FChannels.end() ? nullptr : found->second;
}

std::optional<TChannelInfo> TAudioEngine::GetChannelInfo(TAudioHandle Channel) const
{
    const auto channel = Find(Channel);
    if (!channel) {
        return std::nullopt;
    }
    return TChannelInfo{channel->SourceRate(), channel->SourceChannels(), channel->ChannelType(),
                        channel->IsNotAudio(), channel->HasSound()};
}

std::uint64_t TAudioEngine::GetFilePosition(TAudioHandle Stream, TFilePosition Mode) const
{
    const auto channel = Find(Stream);
    return channel ? channel->FilePosition(Mode) : AudioPositionError;
}

std::optional<QByteArray> TAudioEngine::GetTags(TAudioHandle Channel, TTagKind Kind) const
{
    const auto channel = Find(Channel);
    if (!channel) {
        return std::nullopt;
    }
    const auto tags = channel->Tags(Kind);
    if (!tags) {
        return std::nullopt;
    }
    return QByteArray(tags->data(), static_cast<qsizetype>(tags->size()));
}

TAudioHandle TAudioEngine::SetSync(TAudioHandle Channel, TSyncKind Kind, TSyncProc Proc)
{
    const auto channel = Find(Channel);
    // A null procedure is refused; the sync handle comes from the shared counter.
    if (!channel || !Proc) {
        return 0;
    }
    const TAudioHandle sync = NextHandle();
    channel->AddSync(sync, Kind, std::move(Proc));
    return sync;
}

bool TAudioEngine::RemoveSync(TAudioHandle Channel, TAudioHandle Sync)
{
    const auto channel = Find(Channel);
    return channel && channel->RemoveSync(Sync);
}

TAudioHandle TAudioEngine::AddVolumeEffect(TAudioHandle Channel, int)
{
    const auto channel = Find(Channel);
    if (!channel) {
        return 0;
    }
    const TAudioHandle effect = NextHandle();
    // The priority is ignored; level 1.0 leaves the sound unchanged.
    channel->SetEffect(effect, 1.0f);
    std::lock_guard lock(FLock);
    FEffectChannels.emplace(effect, Channel);
    return effect;
}

bool TAudioEngine::RemoveEffect(TAudioHandle Effect)
{
    const auto channel = FindEffectChannel(Effect);
    if (!channel) {
        return false;
    }
    {
        std::lock_guard lock(FLock);
        FEffectChannels.erase(Effect);
    }
    return channel->RemoveEffect(Effect);
}

bool TAudioEngine::SetEffectParameters(TAudioHandle Effect, const TVolumeParameters& Parameters)
{
    const auto channel = FindEffectChannel(Effect);
    // NaN, infinite and negative levels are refused; the FChannel member of the parameters is not
    // used.
    if (!channel || !std::isfinite(Parameters.FVolume) || Parameters.FVolume < 0.0f) {
        return false;
    }
    channel->SetEffect(Effect, Parameters.FVolume);
    return true;
}

std::optional<TVolumeParameters> TAudioEngine::GetEffectParameters(TAudioHandle Effect) const
{
    const auto channel = FindEffectChannel(Effect);
    const auto level = channel ? channel->EffectLevel(Effect) : std::nullopt;
    if (!level) {
        return std::nullopt;
    }
    return TVolumeParameters{0, *level};
}

bool TAudioEngine::Play(TAudioHandle Channel, bool Restart)
{
    const auto channel = Find(Channel);
    // With Restart, a failed seek to position 0 makes Play fail before anything starts.
    if (!channel || (Restart && !channel->SetPosition(0))) {
        return false;
    }
    std::lock_guard lock(FLock);
    // Free may have taken the mixer since the lookup.
    if (!FMixer) {
        return false;
    }
    channel->SetPlaying(true);
    FMixer->Add(channel);
    return true;
}

bool TAudioEngine::Stop(TAudioHandle Channel)
{
    const auto channel = Find(Channel);
    if (!channel) {
        return false;
    }
    std::lock_guard lock(FLock);
    if (FMixer) {
        FMixer->Remove(channel);
    }
    channel->SetPlaying(false);
    return true;
}

TChannelActivity TAudioEngine::GetActivity(TAudioHandle Channel) const
{
    const auto channel = Find(Channel);
    return channel ? channel->Activity() : TChannelActivity::Stopped;
}

std::uint64_t TAudioEngine::GetLength(TAudioHandle Channel) const
{
    const auto channel = Find(Channel);
    return channel ? channel->Length() : AudioPositionError;
}

double TAudioEngine::BytesToSeconds(TAudioHandle Channel, std::uint64_t Bytes) const
{
    // The handle is only checked; every channel counts in the engine format, so 352800 bytes give
    // 1.0 s for any stream.
    return Find(Channel) ? static_cast<double>(Bytes) / BytesPerSecond : -1.0;
}

std::uint64_t TAudioEngine::SecondsToBytes(TAudioHandle Channel, double Seconds) const
{
    // NaN, infinite and negative seconds give AudioPositionError.
    if (!Find(Channel) || !std::isfinite(Seconds) || Seconds < 0) {
        return AudioPositionError;
    }
    // Rounding to whole frames first keeps the result a multiple of 8: 1.5 s gives 66150 frames,
    // so 529200 bytes.
    return static_cast<std::uint64_t>(std::llround(Seconds * EngineSampleRate)) * EngineBytesPerFrame;
}

bool TAudioEngine::SetPosition(TAudioHandle Channel, std::uint64_t Bytes)
{
    const auto channel = Find(Channel);
    return channel && channel->SetPosition(Bytes);
}

TAudioHandle TAudioEngine::StartEncoder(TAudioHandle Channel, const QString& CommandLine,
                                        const QString& SpoolFolder)
{
    const auto channel = Find(Channel);
    if (!channel) {
        return 0;
    }
    const std::vector<std::string> command = SplitCommandLine(CommandLine.toStdString());
    // An empty spool folder starts the command now; otherwise its sound is spooled until
    // RunEncoder.
    std::shared_ptr<TEncoder> encoder = SpoolFolder.isEmpty()
                                            ? TEncoder::Start(command)
                                            : TEncoder::StartDeferred(command, SpoolFolder.toStdString());
    if (!encoder) {
        return 0;
    }
    const TAudioHandle handle = NextHandle();
    std::lock_guard lock(FLock);
    // The entry is recorded and the encoder attached under one lock, so FreeStream never sees one
    // without the other.
    FEncoders.emplace(handle, TEncoderEntry{encoder, Channel});
    channel->AttachEncoder(encoder);
    return handle;
}

bool TAudioEngine::StopEncoder(TAudioHandle Encoder)
{
    std::shared_ptr<TEncoder> encoder;
    {
        std::lock_guard lock(FLock);
        const auto found = FEncoders.find(Encoder);
        if (found == FEncoders.end()) {
            return false;
        }
        encoder = found->second.FEncoder;
        // FChannel is 0 once its channel was freed, and 0 is never a handle, so the lookup then
        // finds nothing and only the map entry is removed.
        const auto channel = FChannels.find(found->second.FChannel);
        if (channel != FChannels.end()) {
            channel->second->DetachEncoder(encoder);
        }
        FEncoders.erase(found);
    }
    // Stop waits for the command to finish, so it runs after the lock is released.
    return encoder->Stop();
}

bool TAudioEngine::RunEncoder(TAudioHandle Encoder)
{
    std::shared_ptr<TEncoder> encoder;
    {
        std::lock_guard lock(FLock);
        const auto found = FEncoders.find(Encoder);
        if (found == FEncoders.end()) {
            return false;
        }
        encoder = found->second.FEncoder;
    }
    return encoder->Run();
}

bool TAudioEngine::SetEncoderChannel(TAudioHandle Encoder, TAudioHandle Channel)
{
    std::lock_guard lock(FLock);
    const auto found = FEncoders.find(Encoder);
    const auto channel = FChannels.find(Channel);
    if (found == FEncoders.end() || channel == FChannels.end()) {
        return false;
    }
    // The previous channel, if it still exists, stops feeding the encoder before the new one
    // starts; with FChannel 0 there is none.
    const auto previous = FChannels.find(found->second.FChannel);
    if (previous != FChannels.end()) {
        previous->second->DetachEncoder(found->second.FEncoder);
    }
    channel->second->AttachEncoder(found->second.FEncoder);
    found->second.FChannel = Channel;
    return true;
}
