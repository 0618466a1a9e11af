/*
 * Holds taken audio as a mapped file or as owned bytes, seen through FWhole, and as a list of
 * views that Keep can narrow. Size and ToBytes walk those views, which point into the held file or
 * buffer.
 */
#include "audio/TTakenAudioUnit.h"

#include <numeric>

TTakenAudio::TTakenAudio(QByteArray Bytes) : FBytes(std::move(Bytes)), FWhole(FBytes), FPieces{FWhole} {}

TTakenAudio::TTakenAudio(std::unique_ptr<QFile> File) : FFile(std::move(File))
{
    const qint64 size = FFile->size();
    if (size == 0)
        return;
    // When mapping fails, the file is read into FBytes instead; seek(0) makes readAll start at the
    // first byte.
    if (const uchar* mapped = FFile->map(0, size)) {
        FWhole = QByteArrayView(mapped, size);
    } else {
        FFile->seek(0);
        FBytes = FFile->readAll();
        FWhole = FBytes;
    }
    FPieces = {FWhole};
}

void TTakenAudio::Keep(std::vector<QByteArrayView> Pieces)
{
    FPieces = std::move(Pieces);
}

qsizetype TTakenAudio::Size() const
{
    return std::accumulate(FPieces.begin(), FPieces.end(), qsizetype{0},
                           [](qsizetype sum, QByteArrayView piece) { return sum + piece.size(); });
}

QByteArray TTakenAudio::ToBytes() const
{
    QByteArray bytes;
    bytes.reserve(Size());
    for (const QByteArrayView piece : FPieces)
        bytes.append(piece);
    return bytes;
}
