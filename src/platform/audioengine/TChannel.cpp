/*
 * Plays one channel from a file or a network stream. OpenFile or OpenUrl opens a TDecoder, records
 * the fixed properties and a weak self-reference, then Start hands the decoder to a thread running
 * DecodeLoop. That thread waits for the first SetPlaying(true), decodes blocks into FQueue, and
 * sleeps at the end of the data until a seek moves the queue generation or Free runs. The mixer
 * thread pulls frames through IsStarting and MixInto, feeding attached encoders and scaling by the
 * product of the effect levels. Syncs are posted to the shared TSyncDispatcher as calls that hold
 * only a weak pointer to the channel.
 */
#include "platform/audioengine/TChannel.h"

#include <algorithm>
#include <cmath>

#include "platform/audioengine/TSyncDispatcher.h"
#include "platform/audioengine/decode/TDecoder.h"
#include "platform/audioengine/decode/TFormatGuess.h"
#include "platform/audioengine/encode/TEncoder.h"
#include "platform/audioengine/stream/TNetworkStream.h"

namespace {

// Half a second of engine frames. MixInto leaves a stall only once half of that, a quarter of a
// second, is queued again.
constexpr std::size_t QueueFrames = EngineSampleRate / 2;
constexpr std::size_t ResumeFrames = QueueFrames / 2;
// Converts the engine byte positions SetPosition receives into seconds for TDecoder::Seek.
constexpr double BytesPerSecond = static_cast<double>(EngineSampleRate) * EngineBytesPerFrame;

// Builds the tag format Tags returns: each item followed by a NUL, plus one closing NUL. For
// example, {"a=1","b"} gives "a=1\0b\0\0", and an empty list gives just "\0".
std::string JoinItems(const std::vector<std::string>& Items)
{
    std::string block;
    for (const std::string& item : Items) {
        block += item;
        block += '\0';
    }
    block += '\0';
    return block;
}

} // namespace

TChannel::TChannel(TAudioHandle Handle, TSyncDispatcher& Syncs)
    : FHandle(Handle), FSyncs(Syncs), FQueue(QueueFrames)
{}

// Free is idempotent through FFreed, so this does nothing after an explicit Free.
TChannel::~TChannel()
{
    Free();
}

std::shared_ptr<TChannel> TChannel::OpenFile(TAudioHandle Handle, TSyncDispatcher& Syncs,
                                             const std::string& Path)
{
    // The duration and size are read here because, once Start moves the decoder, it is only
    // touched under FDecoderLock.
    auto decoder = TDecoder::OpenFile(Path);
    if (!decoder) {
        return nullptr;
    }
    std::shared_ptr<TChannel> channel(new TChannel(Handle, Syncs));
    channel->FDuration = decoder->Duration();
    channel->FFileSize = decoder->FileSize();
    // FSelf must be set before Start, since FireSyncs captures it. It is weak, so posted sync
    // calls do not keep a released channel alive.
    channel->FSelf = channel;
    channel->Start(std::move(decoder));
    return channel;
}

std::shared_ptr<TChannel> TChannel::OpenUrl(TAudioHandle Handle, TSyncDispatcher& Syncs,
                                            std::unique_ptr<TNetworkStream> Network,
                                            TUrlStreamFailure& Failure)
{
    std::shared_ptr<TChannel> channel(new TChannel(Handle, Syncs));
    channel->FSelf = channel;
    TNetworkStream* network = Network.get();
    channel->FNetwork = std::move(Network);
    // Forwards each metadata text and its stream position to MetadataReached, which stores the
    // text and fires META syncs.
    network->SetMetadataProc(
        [self = channel.get()](const std::string& text, std::uint64_t position) {
            self->MetadataReached(text, position);
        });
    // The reader pulls bytes straight from the network stream. The format is guessed from the
    // content type and first bytes, and TDecoder probes the data itself when the guess is empty.
    auto decoder = TDecoder::OpenStream(
        [network](std::uint8_t* buffer, int size) { return network->Read(buffer, size); },
        GuessInputFormat(network->ContentType(), network->FirstBytes()));
    if (!decoder) {
        // The network's own reason wins. NoAudio is reported only when the connection was fine but
        // no decoder could be opened. The channel built above is then released, and its destructor
        // runs Free.
        Failure = network->Failure();
        if (Failure == TUrlStreamFailure::None) {
            Failure = TUrlStreamFailure::NoAudio;
        }
        return nullptr;
    }
    network->EndConnectPhase();
    // The bit rate is in bits per second, so 128000 becomes a byte rate of 16000.
    if (const std::int64_t bitRate = decoder->BitRate(); bitRate > 0) {
        network->SetByteRate(static_cast<std::uint64_t>(bitRate) / 8);
    }
    channel->Start(std::move(decoder));
    return channel;
}

// The decoder's properties are copied before the thread starts. After that, FChannelType is only
// read, and the other values are refreshed by the decoder thread.
void TChannel::Start(std::unique_ptr<TDecoder> Decoder)
{
    FChannelType = Decoder->ChannelType();
    FSourceRate = Decoder->SourceRate();
    FSourceChannels = Decoder->SourceChannels();
    FComments = Decoder->Comments();
    FFileReadPosition = Decoder->FilePosition();
    FDecoder = std::move(Decoder);
    FThread = std::thread(&TChannel::DecodeLoop, this);
}

void TChannel::DecodeLoop()
{
    // Decoding starts with the first play: until then the stream only downloads, so every sync set
    // before playing sees every event of the decoded audio.
    {
        std::unique_lock lock(FResumeLock);
        FResume.wait(lock, [&] { return FFreed || FDecodeStarted; });
    }
    std::vector<float> block;
    while (!FFreed) {
        // The generation is read under FDecoderLock, the lock SetPosition holds while it clears
        // the queue. A block decoded before a seek therefore carries the old generation, which
        // lets the queue tell it apart from blocks decoded afterwards.
        std::uint64_t generation = 0;
        bool decoded = false;
        bool commentsChanged = false;
        {
            std::lock_guard lock(FDecoderLock);
            generation = FQueue.Generation();
            block.clear();
            decoded = FDecoder->DecodeNext(block);
            FNotAudio = FDecoder->IsNotAudio();
            FHasSound = FDecoder->HasSound();
            FFileReadPosition = FDecoder->FilePosition();
            FSourceRate = FDecoder->SourceRate();
            FSourceChannels = FDecoder->SourceChannels();
            // The flag is read and cleared in one call. The comments are copied under FTagLock
            // while FDecoderLock is still held, so the lock order is decoder, then tag.
            commentsChanged = FDecoder->TakeCommentsChanged();
            if (commentsChanged) {
                std::lock_guard tagLock(FTagLock);
                FComments = FDecoder->Comments();
            }
        }
        if (commentsChanged) {
            // Syncs are fired only after FDecoderLock is released, so posting them never holds up
            // a seek.
            FireSyncs(TSyncKind::OggChange, 0);
        }
        if (decoded) {
            // The decoder produces interleaved samples, so the frame count is the sample count
            // divided by EngineChannels. For example, 2048 floats over two channels make 1024
            // frames.
            FQueue.Push(block.data(), block.size() / EngineChannels, generation);
            continue;
        }
        // No block means the data ended or failed. The queue is told so, and the thread sleeps
        // until Free sets FFreed or the queue generation moves on, as after SetPosition clears it.
        FQueue.MarkEnd(generation);
        std::unique_lock lock(FResumeLock);
        FResume.wait(lock, [&] { return FFreed || FQueue.Generation() != generation; });
    }
}

void TChannel::MetadataReached(const std::string& Text, std::uint64_t Position)
{
    {
        std::lock_guard lock(FTagLock);
        FMetaText = Text;
    }
    // The stream position is truncated to 32 bits to fit the sync's Data value.
    FireSyncs(TSyncKind::Meta, static_cast<std::uint32_t>(Position), Text);
}

// Posts one call per matching sync, copying its handle and procedure. A RemoveSync after posting
// therefore does not cancel that call; only FFreed does, checked when the call runs.
void TChannel::FireSyncs(TSyncKind Kind, std::uint32_t Data, const std::optional<std::string>& MetaText)
{
    std::lock_guard lock(FSyncLock);
    for (const TSync& sync : FSyncList) {
        if (sync.FKind != Kind) {
            continue;
        }
        FSyncs.Post(
            [self = FSelf, handle = sync.FHandle, proc = sync.FProc, channel = FHandle, Data, MetaText] {
                const auto alive = self.lock();
                if (alive && !alive->FFreed) {
                    // FSyncMetaText is set only while the procedure runs, so Tags(Meta) on the
                    // dispatcher thread reports this block's text even if later blocks have
                    // already been reached.
                    alive->FSyncMetaText = MetaText;
                    proc(handle, channel, Data);
                    alive->FSyncMetaText.reset();
                }
            });
    }
}

// For a file, Current is the decoder's last read position, and every other mode gives the file
// size, or AudioPositionError when the size is unknown.
std::uint64_t TChannel::FilePosition(TFilePosition Mode) const
{
    if (FNetwork) {
        return FNetwork->Position(Mode);
    }
    if (Mode == TFilePosition::Current) {
        return FFileReadPosition;
    }
    return FFileSize.value_or(AudioPositionError);
}

std::optional<std::string> TChannel::Tags(TTagKind Kind) const
{
    std::lock_guard lock(FTagLock);
    switch (Kind) {
    case TTagKind::Http:
    case TTagKind::Icy:
        // HTTP and ICY share the same header lines and are told apart by the kind of reply. An ICY
        // reply answers only Icy, any other reply answers only Http, and a file channel answers
        // neither.
        if (FNetwork && FNetwork->IsIcyReply() == (Kind == TTagKind::Icy)) {
            return JoinItems(FNetwork->HeaderLines());
        }
        return std::nullopt;
    case TTagKind::Meta:
        if (FSyncs.IsDispatcherThread() && FSyncMetaText) {
            return FSyncMetaText;
        }
        // Before the decoder reached a block, the stream's first received text: the title it starts with.
        if (!FMetaText && FNetwork) {
            return FNetwork->FirstPendingMetadata();
        }
        return FMetaText;
    case TTagKind::Ogg:
        // The comments are read under FTagLock because the decoder thread may replace them after
        // an Ogg change.
        if ((FChannelType == TChannelType::Ogg || FChannelType == TChannelType::Opus) && !FComments.empty()) {
            return JoinItems(FComments);
        }
        return std::nullopt;
    case TTagKind::Wma:
        if ((FChannelType == TChannelType::Wma || FChannelType == TChannelType::WmaMp3) &&
            !FComments.empty()) {
            return JoinItems(FComments);
        }
        return std::nullopt;
    case TTagKind::WmaMeta:
        // No WMA metadata is gathered, so this kind is always empty.
        return std::nullopt;
    }
    return std::nullopt;
}

std::uint64_t TChannel::Length() const
{
    // Network streams have no length, and neither does a file without a known duration.
    if (FNetwork || !FDuration) {
        return AudioPositionError;
    }
    // Bytes are rounded frames times EngineBytesPerFrame. For example, at a rate of 44100 with 4
    // bytes per frame, 2.5 s gives 110250 frames, which is 441000 bytes.
    return static_cast<std::uint64_t>(std::llround(*FDuration * EngineSampleRate)) * EngineBytesPerFrame;
}

bool TChannel::SetPosition(std::uint64_t Bytes)
{
    if (FNetwork) {
        return false;
    }
    {
        // Seeking and clearing happen under the decoder lock, so the decoder thread cannot push a
        // block between them. A failed seek leaves the queue as it was.
        std::lock_guard lock(FDecoderLock);
        if (!FDecoder->Seek(static_cast<double>(Bytes) / BytesPerSecond)) {
            return false;
        }
        FQueue.Clear();
    }
    // Wakes a decoder thread that reached the end of its data, so it decodes from the new
    // position.
    std::lock_guard lock(FResumeLock);
    FResume.notify_all();
    return true;
}

void TChannel::AddSync(TAudioHandle Sync, TSyncKind Kind, TSyncProc Proc)
{
    std::lock_guard lock(FSyncLock);
    FSyncList.push_back({Sync, Kind, std::move(Proc)});
}

bool TChannel::RemoveSync(TAudioHandle Sync)
{
    std::lock_guard lock(FSyncLock);
    // Removes every sync with that handle; false when there was none.
    return std::erase_if(FSyncList, [Sync](const TSync& sync) { return sync.FHandle == Sync; }) > 0;
}

void TChannel::SetEffect(TAudioHandle Effect, float Level)
{
    std::lock_guard lock(FEffectLock);
    // Inserts a new effect or replaces the level of an existing one, then recomputes the volume
    // under the same lock.
    FEffects[Effect] = Level;
    UpdateVolume();
}

std::optional<float> TChannel::EffectLevel(TAudioHandle Effect) const
{
    std::lock_guard lock(FEffectLock);
    const auto found = FEffects.find(Effect);
    return found == FEffects.end() ? std::nullopt : std::optional<float>(found->second);
}

bool TChannel::RemoveEffect(TAudioHandle Effect)
{
    std::lock_guard lock(FEffectLock);
    if (FEffects.erase(Effect) == 0) {
        return false;
    }
    UpdateVolume();
    return true;
}

void TChannel::UpdateVolume()
{
    float volume = 1.0f;
    // The levels multiply: 0.5 and 0.8 give 0.4, and no effects give 1.0.
    for (const auto& [handle, level] : FEffects) {
        volume *= level;
    }
    FVolume = volume;
}

void TChannel::AttachEncoder(const std::shared_ptr<TEncoder>& Encoder)
{
    std::lock_guard lock(FEncoderLock);
    FEncoders.push_back(Encoder);
}

void TChannel::DetachEncoder(const std::shared_ptr<TEncoder>& Encoder)
{
    std::lock_guard lock(FEncoderLock);
    // Removes every attached copy of the same encoder pointer.
    std::erase(FEncoders, Encoder);
}

void TChannel::SetPlaying(bool Playing)
{
    FPlaying = Playing;
    if (!Playing) {
        // A stopped channel is no longer stalled, so Activity reports Stopped rather than Stalled.
        FStalled = false;
        return;
    }
    // FDecodeStarted is set under FResumeLock so the decoder thread's wait cannot miss the wakeup.
    std::lock_guard lock(FResumeLock);
    FDecodeStarted = true;
    FResume.notify_all();
}

TChannelActivity TChannel::Activity() const
{
    if (!FPlaying) {
        return TChannelActivity::Stopped;
    }
    return FStalled ? TChannelActivity::Stalled : TChannelActivity::Playing;
}

bool TChannel::MixInto(float* Mix, std::size_t Frames)
{
    if (FStalled) {
        // While stalled, Mix is left untouched until ResumeFrames are queued or the end is marked.
        // STALL 1 is fired only when data, rather than the end, ends the stall.
        if (FQueue.Frames() < ResumeFrames && !FQueue.EndMarked()) {
            return true;
        }
        FStalled = false;
        if (!FQueue.EndMarked()) {
            FireSyncs(TSyncKind::Stall, 1);
        }
    }
    // Pop reports how many frames it copied and whether the end was reached. Encoders get those
    // frames before the volume is applied.
    FScratch.resize(Frames * EngineChannels);
    const auto popped = FQueue.Pop(FScratch.data(), Frames);
    if (popped.FFrames > 0) {
        std::lock_guard lock(FEncoderLock);
        for (const auto& encoder : FEncoders) {
            encoder->Feed(FScratch.data(), popped.FFrames);
        }
    }
    const float volume = FVolume;
    // Only the frames popped are added, so a short pop leaves the rest of Mix as it was. The
    // volume is read once per call.
    for (std::size_t i = 0; i < popped.FFrames * EngineChannels; ++i) {
        Mix[i] += FScratch[i] * volume;
    }
    if (popped.FAtEnd) {
        FPlaying = false;
        FireSyncs(TSyncKind::End, 0);
        return false;
    }
    // Only a stream that has run out of received data stalls; a decoder that merely lags behind does not.
    if (popped.FFrames < Frames && FNetwork &&
        FNetwork->Position(TFilePosition::Download) == FNetwork->Position(TFilePosition::Current)) {
        FStalled = true;
        FireSyncs(TSyncKind::Stall, 0);
    }
    return true;
}

bool TChannel::IsStarting(std::size_t Frames)
{
    if (FStarted) {
        return false;
    }
    // Download equal to Current means every received byte has been read, so waiting would not fill
    // the queue.
    const bool dry = FNetwork && FNetwork->Position(TFilePosition::Download) == FNetwork->Position(TFilePosition::Current);
    // Once FStarted is set, it stays set, so later calls return false without checking the queue.
    FStarted = FQueue.Frames() >= Frames || FQueue.EndMarked() || dry;
    return !FStarted;
}

void TChannel::Free()
{
    // Only the first caller proceeds; later calls, including the destructor's, return here.
    if (FFreed.exchange(true)) {
        return;
    }
    FPlaying = false;
    // The queue and network are aborted, and the resume wait is woken, before the join, so the
    // decoder thread can leave whatever it is blocked on and see FFreed.
    FQueue.Abort();
    if (FNetwork) {
        FNetwork->Abort();
    }
    {
        std::lock_guard lock(FResumeLock);
        FResume.notify_all();
    }
    if (FThread.joinable()) {
        FThread.join();
    }
    // The network is closed only after the join, because the decoder thread reads through it.
    if (FNetwork) {
        FNetwork->Close();
    }
}
