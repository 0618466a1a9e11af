#pragma once

#include <memory>
#include <vector>

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>

// Audio taken out of the recording buffer, as pieces of bytes to write one after another. The bytes are
// those of the handed-over buffer file, mapped into memory, or bytes held here (the encoder's output, or
// a file that could not be mapped). A stretch may be hours long: it is neither read into the heap nor
// copied on its way to the saved file. Move-only: the pieces point into what the object holds.
class TTakenAudio
{
public:
    TTakenAudio() = default;
    // Audio held in memory.
    TTakenAudio(QByteArray Bytes);
    // The whole of File, open for reading; it is read into memory when it cannot be mapped.
    explicit TTakenAudio(std::unique_ptr<QFile> File);
    TTakenAudio(TTakenAudio&&) = default;
    TTakenAudio& operator=(TTakenAudio&&) = default;

    // Every byte held, whatever Keep left of them.
    QByteArrayView Whole() const { return FWhole; }
    // Narrows the audio to Pieces, which lie inside Whole.
    void Keep(std::vector<QByteArrayView> Pieces);

    const std::vector<QByteArrayView>& Pieces() const { return FPieces; }
    qsizetype Size() const;
    bool IsEmpty() const { return Size() == 0; }
    // The pieces joined (a copy).
    QByteArray ToBytes() const;

private:
    std::unique_ptr<QFile> FFile;
    QByteArray FBytes;
    QByteArrayView FWhole;
    std::vector<QByteArrayView> FPieces;
};
