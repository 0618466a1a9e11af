/*
 * Finds the MP3 and ADTS frames in raw stream bytes by scanning byte by byte for a valid header,
 * and keeps a frame only when the next header agrees with it or the data ends there. The header
 * reader for the stream type turns a header into a length, a signature of the fields that stay
 * fixed within a stream, and the seconds of sound the frame holds. The other functions all work on
 * the ordered frame list: FindFrameCut picks a boundary, and FramesSecondsBefore and
 * FramePiecesBefore sum or slice the frames that end at or before it.
 */
#include "audio/TStreamFramesUnit.h"

#include <array>

#include "core/LumetraUtils.h"

namespace {

// What two frames of one stream share: enough to tell a real header from bytes that look like one.
struct THeader
{
    qsizetype FLength = 0;
    // Header bits compared between neighbouring frames; bits that may differ from frame to frame
    // are masked out.
    std::uint32_t FSignature = 0;
    double FSeconds = 0;
};

std::uint8_t Byte(const QByteArray& Data, qsizetype Index)
{
    return static_cast<std::uint8_t>(Data[Index]);
}

THeader ReadMp3Header(const QByteArray& Data, qsizetype At)
{
    if (At + 4 > Data.size() || Byte(Data, At) != 0xFF || (Byte(Data, At + 1) & 0xE0) != 0xE0)
        return {};
    const int version = (Byte(Data, At + 1) >> 3) & 3; // 0: MPEG 2.5, 2: MPEG 2, 3: MPEG 1
    const int layer = (Byte(Data, At + 1) >> 1) & 3;   // 1: layer III, 2: II, 3: I
    const int bitrateIndex = Byte(Data, At + 2) >> 4;
    const int rateIndex = (Byte(Data, At + 2) >> 2) & 3;
    const int padding = (Byte(Data, At + 2) >> 1) & 1;
    // Reserved version, layer and sample-rate values are refused, as are the free-format and
    // invalid bitrate indexes.
    if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return {};
    static constexpr std::array<std::array<int, 15>, 5> KBitrates{{
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}, // MPEG 1 layer I
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},    // MPEG 1 layer II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},     // MPEG 1 layer III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},    // MPEG 2 layer I
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},         // MPEG 2 layers II, III
    }};
    static constexpr std::array<int, 3> KRates{44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    const int table = mpeg1 ? 3 - layer : (layer == 3 ? 3 : 4);
    const int bitrate =
        KBitrates[static_cast<std::size_t>(table)][static_cast<std::size_t>(bitrateIndex)] * 1000;
    const int rate = KRates[static_cast<std::size_t>(rateIndex)] >> (mpeg1 ? 0 : (version == 2 ? 1 : 2));
    qsizetype length = 0;
    // Example: MPEG 1 layer III at 128 kbps and 44100 Hz without padding takes the last branch,
    // 144 * 128000 / 44100 = 417 bytes, with 1152 samples below, about 0.026 s.
    if (layer == 3)
        length = (12 * bitrate / rate + padding) * 4;
    else if (layer == 1 && !mpeg1)
        length = 72 * bitrate / rate + padding;
    else
        length = 144 * bitrate / rate + padding;
    const int samples = layer == 3 ? 384 : (layer == 2 || mpeg1 ? 1152 : 576);
    // Keeps the version and layer bits (the protection bit is dropped) and the sample-rate bits,
    // so frames of one stream match even when their bitrate or padding differs.
    const std::uint32_t signature = (Byte(Data, At + 1) & 0xFEu) << 8 | (Byte(Data, At + 2) & 0x0Cu);
    return {length, signature, static_cast<double>(samples) / rate};
}

THeader ReadAdtsHeader(const QByteArray& Data, qsizetype At)
{
    if (At + 7 > Data.size() || Byte(Data, At) != 0xFF || (Byte(Data, At + 1) & 0xF6) != 0xF0)
        return {};
    const int rateIndex = (Byte(Data, At + 2) >> 2) & 0x0F;
    const qsizetype length =
        (Byte(Data, At + 3) & 0x03) << 11 | Byte(Data, At + 4) << 3 | Byte(Data, At + 5) >> 5;
    // Seven header bytes when bit 0 is set, nine otherwise; a length shorter than the header is
    // refused, as is a rate index past the table.
    const qsizetype headerLength = (Byte(Data, At + 1) & 1) ? 7 : 9;
    if (rateIndex > 12 || length < headerLength)
        return {};
    static constexpr std::array<int, 13> KRates{96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                                22050, 16000, 12000, 11025, 8000,  7350};
    // Each raw data block holds 1024 samples, so one block at 44100 Hz lasts about 0.023 s.
    const int blocks = (Byte(Data, At + 6) & 0x03) + 1;
    const std::uint32_t signature = (Byte(Data, At + 1) & 0xF8u) << 8 | (Byte(Data, At + 2) & 0xFCu);
    return {length, signature, 1024.0 * blocks / KRates[static_cast<std::size_t>(rateIndex)]};
}

THeader ReadHeader(const QByteArray& Data, qsizetype At, std::uint32_t ChannelType)
{
    return ChannelType == CTYPE_STREAM_AAC ? ReadAdtsHeader(Data, At) : ReadMp3Header(Data, At);
}

bool IsWholeFrame(const QByteArray& Data, qsizetype At, std::uint32_t ChannelType, const THeader& Header)
{
    const qsizetype end = At + Header.FLength;
    if (Header.FLength == 0 || end > Data.size())
        return false;
    // A frame that ends exactly at the end of the data is accepted with no following header to
    // check; one that runs past the end is not.
    if (end == Data.size())
        return true;
    const THeader next = ReadHeader(Data, end, ChannelType);
    return next.FLength > 0 && next.FSignature == Header.FSignature;
}

} // namespace

bool HasStreamFrames(std::uint32_t ChannelType)
{
    return ChannelType == CTYPE_STREAM_MP3 || ChannelType == CTYPE_STREAM_WMA_MP3 ||
           ChannelType == CTYPE_STREAM_AAC;
}

std::vector<TStreamFrame> FindStreamFrames(const QByteArray& Data, std::uint32_t ChannelType)
{
    std::vector<TStreamFrame> frames;
    qsizetype at = 0;
    while (at < Data.size()) {
        const THeader header = ReadHeader(Data, at, ChannelType);
        if (IsWholeFrame(Data, at, ChannelType, header)) {
            frames.push_back({at, header.FLength, header.FSeconds});
            at += header.FLength;
        } else {
            // Where no whole frame starts, the scan moves one byte on, so tags and broken bytes
            // are stepped over until frames line up again.
            ++at;
        }
    }
    return frames;
}

qsizetype FindFrameCut(const std::vector<TStreamFrame>& Frames, qsizetype Position)
{
    for (const TStreamFrame& frame : Frames) {
        // Example: for a frame at 1000 of 418 bytes, Position 1300 is 300 bytes in, more than 209,
        // so the cut goes to 1418; at 1200, or at exactly 1209, it goes to 1000.
        if (frame.FOffset <= Position && Position < frame.End())
            return Position - frame.FOffset > frame.FLength / 2 ? frame.End() : frame.FOffset;
    }
    return Position;
}

double FramesSecondsBefore(const std::vector<TStreamFrame>& Frames, qsizetype Cut)
{
    double seconds = 0;
    for (const TStreamFrame& frame : Frames) {
        if (frame.End() > Cut)
            break;
        seconds += frame.FSeconds;
    }
    return seconds;
}

std::vector<QByteArrayView> FramePiecesBefore(QByteArrayView Data, const std::vector<TStreamFrame>& Frames,
                                              qsizetype Cut)
{
    std::vector<QByteArrayView> pieces;
    qsizetype start = 0;
    qsizetype end = -1;
    for (const TStreamFrame& frame : Frames) {
        if (frame.End() > Cut)
            break;
        // A gap before this frame closes the current piece: frames [0,400), [400,800) and
        // [900,1300) with Cut 1300 give the views [0,800) and [900,1300).
        if (frame.FOffset != end) {
            if (end > start)
                pieces.push_back(Data.sliced(start, end - start));
            start = frame.FOffset;
        }
        end = frame.End();
    }
    if (end > start)
        pieces.push_back(Data.sliced(start, end - start));
    return pieces;
}
