/*
 * Turns a file or a byte stream into interleaved float stereo at EngineSampleRate through FFmpeg.
 * OpenFile and OpenStream build the format context, a stream reading through a custom AVIO context
 * that calls FRead, and OpenCodec picks the audio stream and opens its decoder. DecodeNext pulls
 * packets, feeds the codec and converts each frame through a resampler that is rebuilt when the
 * input changes. ReadPacket ends a stream as not audio once too many bytes pass without sound.
 * Seek flushes the codec and drops the resampler.
 */
#include "platform/audioengine/decode/TDecoder.h"

#include <algorithm>
#include <cstring>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include "platform/audioengine/TAudioTypes.h"

namespace {

// Opening a stream reads little more than its first frames: what the decoder has read no longer counts
// as buffered, and a 64 KiB burst of a 128 kbps stream is only just above three quarters of the buffer.
constexpr int IOBufferSize = 1024;
// Limits on what FFmpeg reads and analyses while opening a stream: 16384 bytes and 200000
// microseconds, which is 0.2 s.
constexpr std::int64_t StreamProbeSize = 16384;
constexpr std::int64_t StreamAnalyzeMicroseconds = 200000;
// ReadPacket gives up when more bytes than this pass without a converted frame: 64 KiB before the
// first sound and 1 MiB between sounds.
constexpr std::uint64_t BytesBeforeFirstSound = 64 * 1024;
constexpr std::uint64_t BytesBetweenSounds = 1024 * 1024;

// Maps a container name and codec to a channel type. For example, "ogg" with Vorbis gives Ogg,
// while "ogg" with another codec gives Unknown; "asf" gives Wma for any codec but MP3; and AAC in
// a container whose name contains "mp4" gives Mp4.
std::uint32_t TypeOf(const char* FormatName, AVCodecID Codec)
{
    const std::string format = FormatName;
    if (format == "ogg") {
        return Codec == AV_CODEC_ID_VORBIS ? TChannelType::Ogg
               : Codec == AV_CODEC_ID_OPUS ? TChannelType::Opus
                                           : TChannelType::Unknown;
    }
    if (format == "asf") {
        return Codec == AV_CODEC_ID_MP3 ? TChannelType::WmaMp3 : TChannelType::Wma;
    }
    if (Codec == AV_CODEC_ID_MP3 && format == "mp3") {
        return TChannelType::Mp3;
    }
    if (Codec == AV_CODEC_ID_AAC) {
        return format == "aac"                           ? TChannelType::Aac
               : format.find("mp4") != std::string::npos ? TChannelType::Mp4
                                                         : TChannelType::Unknown;
    }
    return TChannelType::Unknown;
}

void AppendComments(const AVDictionary* Dictionary, std::vector<std::string>& Items)
{
    const AVDictionaryEntry* entry = nullptr;
    // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, so this walks the whole
    // dictionary and appends "key=value" items.
    while ((entry = av_dict_get(Dictionary, "", entry, AV_DICT_IGNORE_SUFFIX))) {
        Items.push_back(std::string(entry->key) + '=' + entry->value);
    }
}

// FFmpeg's own messages about damaged data would flood the error output with a bad stream.
void QuietenLibraries()
{
    static std::once_flag once;
    // The log level is global to FFmpeg, so it is set once per process.
    std::call_once(once, [] { av_log_set_level(AV_LOG_FATAL); });
}

} // namespace

TDecoder::TDecoder()
{
    QuietenLibraries();
}

TDecoder::~TDecoder()
{
    // Each free function accepts null members, so a partly opened decoder is released the same
    // way.
    swr_free(&FResampler);
    av_frame_free(&FFrame);
    av_packet_free(&FPacket);
    avcodec_free_context(&FCodec);
    avformat_close_input(&FFormat);
    if (FIO) {
        // The AVIO buffer is freed separately because avio_context_free does not free it, and
        // FFmpeg may have replaced it, so the current FIO->buffer is used.
        av_freep(&FIO->buffer);
        avio_context_free(&FIO);
    }
}

std::unique_ptr<TDecoder> TDecoder::OpenFile(const std::string& Path)
{
    std::unique_ptr<TDecoder> decoder(new TDecoder);
    // The path is a file name whatever it looks like, and the file may not make FFmpeg open anything else
    // (a playlist naming network addresses, for example).
    const std::string url = "file:" + Path;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    // Any options FFmpeg did not use are left in the dictionary, which is freed below either way.
    const int opened = avformat_open_input(&decoder->FFormat, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    // Stream information fills in the duration, rate and channels before the codec opens.
    if (opened < 0 || avformat_find_stream_info(decoder->FFormat, nullptr) < 0 || !decoder->OpenCodec()) {
        return nullptr;
    }
    return decoder;
}

std::unique_ptr<TDecoder> TDecoder::OpenStream(TReadProc Read, const std::string& FormatName)
{
    std::unique_ptr<TDecoder> decoder(new TDecoder);
    // FRead must be set before the AVIO context exists, since ReadPacket calls it during opening.
    decoder->FRead = std::move(Read);
    auto* buffer = static_cast<unsigned char*>(av_malloc(IOBufferSize));
    decoder->FIO =
        avio_alloc_context(buffer, IOBufferSize, 0, decoder.get(), &TDecoder::ReadPacket, nullptr, nullptr);
    if (!decoder->FIO) {
        // The AVIO context never took ownership of the buffer, so it is freed here.
        av_free(buffer);
        return nullptr;
    }
    // Marks the stream unseekable, so Seek always refuses it.
    decoder->FIO->seekable = 0;
    decoder->FFormat = avformat_alloc_context();
    decoder->FFormat->pb = decoder->FIO;
    decoder->FFormat->flags |= AVFMT_FLAG_CUSTOM_IO;
    decoder->FFormat->probesize = StreamProbeSize;
    decoder->FFormat->format_probesize = static_cast<int>(StreamProbeSize);
    decoder->FFormat->max_analyze_duration = StreamAnalyzeMicroseconds;
    // A stream is never seeked: without this, FFmpeg keeps a seek entry for every frame, up to 1 MiB.
    decoder->FFormat->max_index_size = 0;
    // An empty or unknown name gives null, and FFmpeg then probes the data itself.
    const AVInputFormat* format = FormatName.empty() ? nullptr : av_find_input_format(FormatName.c_str());
    // A stream may not make FFmpeg open anything else: no protocol is allowed besides the given reader.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "none", 0);
    const int opened = avformat_open_input(&decoder->FFormat, nullptr, format, &options);
    av_dict_free(&options);
    if (opened < 0) {
        return nullptr;
    }
    // A known format skips stream analysis, so opening reads fewer bytes.
    if (!format && avformat_find_stream_info(decoder->FFormat, nullptr) < 0) {
        return nullptr;
    }
    // FOpen is set only now, so bytes read while opening do not count toward the no-sound limit.
    decoder->FOpen = true;
    return decoder->OpenCodec() ? std::move(decoder) : nullptr;
}

bool TDecoder::OpenCodec()
{
    // Without stream information (a stream of a known format) the first audio stream is taken; the codec
    // learns the sample rate and the channels from the first frames.
    for (unsigned i = 0; i < FFormat->nb_streams && FStreamIndex < 0; ++i) {
        if (FFormat->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            FStreamIndex = static_cast<int>(i);
        }
    }
    // FFmpeg's best audio stream wins when it finds one; otherwise the first audio stream from the
    // loop stays.
    const int best = av_find_best_stream(FFormat, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    FStreamIndex = best >= 0 ? best : FStreamIndex;
    const AVCodec* codec =
        FStreamIndex < 0 ? nullptr : avcodec_find_decoder(FFormat->streams[FStreamIndex]->codecpar->codec_id);
    if (!codec) {
        return false;
    }
    FCodec = avcodec_alloc_context3(codec);
    FPacket = av_packet_alloc();
    FFrame = av_frame_alloc();
    if (!FCodec || !FPacket || !FFrame ||
        avcodec_parameters_to_context(FCodec, FFormat->streams[FStreamIndex]->codecpar) < 0 ||
        avcodec_open2(FCodec, codec, nullptr) < 0) {
        return false;
    }
    // Clears event flags raised while opening, so DecodeNext reports only metadata that changes
    // during playback.
    FFormat->streams[FStreamIndex]->event_flags = 0;
    FFormat->event_flags = 0;
    return true;
}

int TDecoder::ReadPacket(void* Opaque, std::uint8_t* Buffer, int Size)
{
    auto* decoder = static_cast<TDecoder*>(Opaque);
    // The limit is checked before reading. For example, 70000 bytes without any sound exceeds 64
    // KiB, so the stream ends as not audio.
    if (decoder->FBytesWithoutSound > (decoder->FHeard ? BytesBetweenSounds : BytesBeforeFirstSound)) {
        decoder->FNotAudio = true;
        return AVERROR_EOF;
    }
    const int count = decoder->FRead(Buffer, Size);
    if (count > 0 && decoder->FOpen) {
        decoder->FBytesWithoutSound += static_cast<std::uint64_t>(count);
    }
    // Zero bytes becomes end of file, and a read failure becomes AVERROR_EXIT, which makes FFmpeg
    // stop reading.
    return count > 0 ? count : count == 0 ? AVERROR_EOF : AVERROR_EXIT;
}

std::uint32_t TDecoder::ChannelType() const
{
    return TypeOf(FFormat->iformat->name, FCodec->codec_id);
}

int TDecoder::SourceRate() const
{
    // For a stream of a known format, this is 0 until the codec has seen its first frames.
    return FCodec->sample_rate;
}

int TDecoder::SourceChannels() const
{
    return FCodec->ch_layout.nb_channels;
}

std::optional<double> TDecoder::Duration() const
{
    if (FFormat->duration > 0) {
        // The container duration is in AV_TIME_BASE units. Otherwise the stream duration is scaled
        // by its time base; for example, 441000 at 1/44100 gives 10 s.
        return static_cast<double>(FFormat->duration) / AV_TIME_BASE;
    }
    const AVStream* stream = FFormat->streams[FStreamIndex];
    if (stream->duration > 0) {
        return static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    }
    return std::nullopt;
}

std::int64_t TDecoder::BitRate() const
{
    const std::int64_t stream = FFormat->streams[FStreamIndex]->codecpar->bit_rate;
    // The stream's bit rate is preferred, then the codec's, and a negative value becomes 0.
    return stream > 0 ? stream : std::max<std::int64_t>(FCodec->bit_rate, 0);
}

std::uint64_t TDecoder::FilePosition() const
{
    const std::int64_t position = FFormat->pb ? avio_tell(FFormat->pb) : 0;
    return position > 0 ? static_cast<std::uint64_t>(position) : 0;
}

std::optional<std::uint64_t> TDecoder::FileSize() const
{
    const std::int64_t size = FFormat->pb ? avio_size(FFormat->pb) : -1;
    if (size < 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(size);
}

std::vector<std::string> TDecoder::Comments() const
{
    std::vector<std::string> items;
    // Stream metadata comes first, then the container's.
    AppendComments(FFormat->streams[FStreamIndex]->metadata, items);
    AppendComments(FFormat->metadata, items);
    return items;
}

bool TDecoder::DecodeNext(std::vector<float>& Samples)
{
    while (true) {
        const int received = avcodec_receive_frame(FCodec, FFrame);
        // A frame that fails to convert is skipped. A converted one resets the no-sound count and
        // ends the call.
        if (received == 0) {
            const bool converted = Convert(FFrame, Samples);
            av_frame_unref(FFrame);
            if (converted) {
                FHeard = true;
                FBytesWithoutSound = 0;
                return true;
            }
            continue;
        }
        // End of decoding, or any error while draining, ends the data.
        if (received == AVERROR_EOF || (received != AVERROR(EAGAIN) && FDraining)) {
            return false;
        }
        // Other errors outside draining are ignored, and the codec is asked again.
        if (received != AVERROR(EAGAIN)) {
            continue;
        }
        if (FDraining) {
            return false;
        }
        // When packets run out, an empty packet makes the codec flush its remaining frames in
        // draining mode.
        if (av_read_frame(FFormat, FPacket) < 0) {
            avcodec_send_packet(FCodec, nullptr);
            FDraining = true;
            continue;
        }
        AVStream* stream = FFormat->streams[FStreamIndex];
        // Packets of other streams are dropped. The metadata flag is cleared here, so each update
        // is reported once through TakeCommentsChanged.
        if (FPacket->stream_index == FStreamIndex) {
            if (stream->event_flags & AVSTREAM_EVENT_FLAG_METADATA_UPDATED) {
                stream->event_flags &= ~AVSTREAM_EVENT_FLAG_METADATA_UPDATED;
                FCommentsChanged = true;
            }
            avcodec_send_packet(FCodec, FPacket);
        }
        av_packet_unref(FPacket);
    }
}

bool TDecoder::Convert(const AVFrame* Frame, std::vector<float>& Samples)
{
    const int channels = Frame->ch_layout.nb_channels;
    if (Frame->nb_samples <= 0 || channels <= 0 || Frame->sample_rate <= 0) {
        return false;
    }
    // The resampler is built lazily and rebuilt whenever the frame's format, rate or channel count
    // differs from the one it was built for.
    if (!FResampler || Frame->format != FResamplerFormat || Frame->sample_rate != FResamplerRate ||
        channels != FResamplerChannels) {
        swr_free(&FResampler);
        AVChannelLayout input{}; // copying into it first uninitialises it
        // A layout with unspecified order is replaced by the default layout for that channel
        // count.
        if (Frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
            av_channel_layout_default(&input, channels);
        } else if (av_channel_layout_copy(&input, &Frame->ch_layout) < 0) {
            return false;
        }
        AVChannelLayout output = AV_CHANNEL_LAYOUT_STEREO;
        const int status =
            swr_alloc_set_opts2(&FResampler, &output, AV_SAMPLE_FMT_FLT, EngineSampleRate, &input,
                                static_cast<AVSampleFormat>(Frame->format), Frame->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&input);
        // Mono is sent to both sides at full level rather than at the default mix level. The
        // matrix must be set before swr_init.
        if (status >= 0 && channels == 1) {
            const double bothSidesAtFullLevel[2] = {1.0, 1.0};
            swr_set_matrix(FResampler, bothSidesAtFullLevel, 1);
        }
        if (status < 0 || swr_init(FResampler) < 0) {
            swr_free(&FResampler);
            return false;
        }
        FResamplerFormat = Frame->format;
        FResamplerRate = Frame->sample_rate;
        FResamplerChannels = channels;
    }
    // Output is appended after what Samples already holds, then trimmed to what was converted. For
    // example, with two engine channels, room 1200 grows Samples by 2400 floats, and 1152
    // converted frames keep 2304 of them.
    const int room = swr_get_out_samples(FResampler, Frame->nb_samples);
    if (room <= 0) {
        return false;
    }
    const std::size_t start = Samples.size();
    Samples.resize(start + static_cast<std::size_t>(room) * EngineChannels);
    auto* output = reinterpret_cast<std::uint8_t*>(Samples.data() + start);
    const int converted = swr_convert(
        FResampler, &output, room, const_cast<const std::uint8_t**>(Frame->extended_data), Frame->nb_samples);
    Samples.resize(start + static_cast<std::size_t>(converted > 0 ? converted : 0) * EngineChannels);
    return converted > 0;
}

bool TDecoder::TakeCommentsChanged()
{
    // Reads and clears the flag, so each change is seen once.
    const bool changed = FCommentsChanged;
    FCommentsChanged = false;
    return changed;
}

bool TDecoder::Seek(double Seconds)
{
    // Only a seekable file can be repositioned; a stream's AVIO context was marked unseekable.
    if (!FFormat->pb || !(FFormat->pb->seekable & AVIO_SEEKABLE_NORMAL)) {
        return false;
    }
    const auto target = static_cast<std::int64_t>(Seconds * AV_TIME_BASE);
    // With stream index -1, the target is in AV_TIME_BASE units. The range INT64_MIN to target
    // lands at or before the requested time.
    if (avformat_seek_file(FFormat, -1, INT64_MIN, target, target, 0) < 0) {
        return false;
    }
    // The codec and resampler still hold audio from before the seek. Clearing FDraining lets
    // decoding continue after a seek from the end.
    avcodec_flush_buffers(FCodec);
    swr_free(&FResampler);
    FDraining = false;
    return true;
}
