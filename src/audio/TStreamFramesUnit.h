#pragma once

#include <cstdint>
#include <vector>

#include <QByteArray>
#include <QByteArrayView>

// Frame boundaries of raw MP3 and ADTS (AAC) stream bytes, so that saved files start and end with
// whole frames. A frame counts only when its header is valid and the bytes after it are the end of the
// data or the header of a frame of the same kind; bytes between frames (a tag, the broken frames where
// one connection ended and the next began) are skipped until two such frames line up again.
struct TStreamFrame
{
    qsizetype FOffset = 0;
    qsizetype FLength = 0;
    double FSeconds = 0; // the sound it holds
    qsizetype End() const { return FOffset + FLength; }
};

// Whether raw bytes of this stream type are cut and filtered on frame boundaries (MP3, MP3 in ASF, AAC).
bool HasStreamFrames(std::uint32_t ChannelType);

// The whole frames of Data in order, for a type that HasStreamFrames.
std::vector<TStreamFrame> FindStreamFrames(const QByteArray& Data, std::uint32_t ChannelType);

// Where to cut Data for a change at Position: Position itself when it falls between frames or at a
// frame's start; inside a frame, the frame goes whole to the side that holds more of it.
qsizetype FindFrameCut(const std::vector<TStreamFrame>& Frames, qsizetype Position);

// The sound of the whole frames that end at or before Cut, in seconds.
double FramesSecondsBefore(const std::vector<TStreamFrame>& Frames, qsizetype Cut);

// The whole frames of Data that end at or before Cut, as views into Data; frames that follow one another
// share a view.
std::vector<QByteArrayView> FramePiecesBefore(QByteArrayView Data, const std::vector<TStreamFrame>& Frames,
                                              qsizetype Cut);
