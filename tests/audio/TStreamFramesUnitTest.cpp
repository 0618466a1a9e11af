#include <gtest/gtest.h>

#include "TAudioTestFixture.h"
#include "audio/TStreamFramesUnit.h"
#include "core/LumetraUtils.h"

namespace {

// MPEG-2 layer III, 64 kbit/s, 22050 Hz: 72 * 64000 / 22050 = 208 bytes.
QByteArray Mpeg2Frame()
{
    QByteArray frame(208, '\0');
    frame[0] = '\xFF';
    frame[1] = '\xF3';
    frame[2] = '\x80';
    return frame;
}

// ADTS, AAC LC, 44100 Hz, stereo, no CRC, of Length bytes.
QByteArray AdtsFrame(int Length)
{
    QByteArray frame(Length, '\0');
    frame[0] = '\xFF';
    frame[1] = '\xF1';
    frame[2] = '\x50';
    frame[3] = static_cast<char>(0x80 | ((Length >> 11) & 0x03));
    frame[4] = static_cast<char>((Length >> 3) & 0xFF);
    frame[5] = static_cast<char>(((Length & 0x07) << 5) | 0x1F);
    frame[6] = '\xFC';
    return frame;
}

std::vector<qsizetype> Offsets(const std::vector<TStreamFrame>& Frames)
{
    std::vector<qsizetype> offsets;
    for (const TStreamFrame& frame : Frames)
        offsets.push_back(frame.FOffset);
    return offsets;
}

TEST(TStreamFrames, FindsWholeFramesAndSkipsWhatLiesBetween)
{
    // A tag before the first frame, a frame cut off by a new connection, a cut frame at the end.
    const QByteArray data = QByteArray("ID3junk") + Mp3Frame() + Mp3Frame(true) + Mp3Frame().left(100) +
                            Mp3Frame() + Mp3Frame() + Mp3Frame().left(50);
    EXPECT_EQ(Offsets(FindStreamFrames(data, CTYPE_STREAM_MP3)),
              (std::vector<qsizetype>{7, 7 + 417, 7 + 417 + 418 + 100, 7 + 417 + 418 + 100 + 417}));
    const QByteArray mpeg2 = Mpeg2Frame() + Mpeg2Frame() + Mpeg2Frame();
    EXPECT_EQ(Offsets(FindStreamFrames(mpeg2, CTYPE_STREAM_WMA_MP3)), (std::vector<qsizetype>{0, 208, 416}));
    const QByteArray adts =
        QByteArray(3, '\x11') + AdtsFrame(300) + AdtsFrame(280).left(20) + AdtsFrame(310) + AdtsFrame(290);
    EXPECT_EQ(Offsets(FindStreamFrames(adts, CTYPE_STREAM_AAC)), (std::vector<qsizetype>{3, 323, 633}));
}

TEST(TStreamFrames, AFrameOfAnotherKindDoesNotContinueTheStream)
{
    // An MPEG-2 header after an MPEG-1 frame is not the next frame: the MPEG-1 frame is not trusted.
    const QByteArray data = Mp3Frame() + Mpeg2Frame() + Mpeg2Frame();
    EXPECT_EQ(Offsets(FindStreamFrames(data, CTYPE_STREAM_MP3)), (std::vector<qsizetype>{417, 417 + 208}));
}

TEST(TStreamFrames, CutsGiveAFrameWholeToTheSideThatHoldsMoreOfIt)
{
    const QByteArray data = Mp3Frame() + Mp3Frame() + Mp3Frame();
    const std::vector<TStreamFrame> frames = FindStreamFrames(data, CTYPE_STREAM_MP3);
    const std::pair<qsizetype, qsizetype> cases[] = {{0, 0},           {417, 417},   {417 + 100, 417},
                                                     {417 + 300, 834}, {1251, 1251}, {5000, 5000}};
    for (const auto& [position, cut] : cases) {
        SCOPED_TRACE(position);
        EXPECT_EQ(FindFrameCut(frames, position), cut);
    }
}

TEST(TStreamFrames, PiecesBeforeACutJoinAdjacentFramesAndPointIntoTheData)
{
    // The cut-off frame where a connection broke splits the frames before the cut into two pieces.
    const QByteArray data = Mp3Frame() + Mp3Frame() + Mp3Frame().left(100) + Mp3Frame() + Mp3Frame();
    const std::vector<QByteArrayView> pieces =
        FramePiecesBefore(data, FindStreamFrames(data, CTYPE_STREAM_MP3), 834 + 100 + 417);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0], Mp3Frame() + Mp3Frame());
    EXPECT_EQ(pieces[1], Mp3Frame());
    EXPECT_EQ(pieces[0].data(), data.constData());
    EXPECT_TRUE(FramePiecesBefore(data, FindStreamFrames(data, CTYPE_STREAM_MP3), 416).empty());
}

} // namespace
