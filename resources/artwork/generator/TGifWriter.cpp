/*
 * Builds an animated GIF in memory. WriteLoopingGif writes the header, screen size and loop
 * extension, then AppendFrame gives each frame its own palette of exact colours in first-seen
 * order. CompressLzw turns each frame's palette indexes into LZW codes, and TCodeWriter packs
 * those codes into length-prefixed sub-blocks. Any failed frame makes the whole result empty.
 */
#include "TGifWriter.h"

#include <map>
#include <utility>

#include <QHash>

namespace {

// Little-endian 16 bits, as GIF stores sizes; e.g. 300 gives 0x2C, 0x01.
void PutWord(QByteArray& out, int value)
{
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>((value >> 8) & 0xFF));
}

// Packs variable-length codes least significant bit first and cuts them into sub-blocks.
class TCodeWriter
{
public:
    void Put(int code, int size)
    {
        // Pending bits sit below FBitCount; a code of at most 12 bits plus 7 leftover bits fits in
        // 32.
        FBits |= static_cast<quint32>(code) << FBitCount;
        FBitCount += size;
        while (FBitCount >= 8) {
            FBytes.append(static_cast<char>(FBits & 0xFF));
            FBits >>= 8;
            FBitCount -= 8;
        }
    }

    // The last partial byte is zero-padded. Each sub-block is its length (at most 255) and its
    // bytes, and a zero length ends the data; e.g. 600 bytes give blocks of 255, 255 and 90.
    QByteArray Finish()
    {
        if (FBitCount > 0)
            FBytes.append(static_cast<char>(FBits & 0xFF));
        QByteArray blocks;
        for (qsizetype i = 0; i < FBytes.size(); i += 255) {
            const QByteArray block = FBytes.mid(i, 255);
            blocks.append(static_cast<char>(block.size()));
            blocks.append(block);
        }
        blocks.append('\0');
        return blocks;
    }

private:
    quint32 FBits = 0;
    int FBitCount = 0;
    QByteArray FBytes;
};

// The table maps a (prefix code, next index) pair to its code. With minCodeSize 2, the clear code
// is 4, the end code is 5, new codes start at 6, and codes are 3 bits wide.
QByteArray CompressLzw(const QList<int>& indexes, int minCodeSize)
{
    const int clearCode = 1 << minCodeSize;
    const int endCode = clearCode + 1;
    std::map<std::pair<int, int>, int> table;
    int nextCode = endCode + 1;
    int codeSize = minCodeSize + 1;
    TCodeWriter writer;
    writer.Put(clearCode, codeSize);
    int prefix = indexes.first();
    for (qsizetype i = 1; i < indexes.size(); ++i) {
        const int k = indexes.at(i);
        const auto found = table.find({prefix, k});
        if (found != table.end()) {
            prefix = found->second;
            continue;
        }
        writer.Put(prefix, codeSize);
        if (nextCode < 4096) {
            table[{prefix, k}] = nextCode;
            // Once the assigned code reaches 1 << codeSize, later codes are one bit wider; with
            // width 3, assigning code 8 makes it 4.
            if (nextCode >= (1 << codeSize))
                ++codeSize;
            ++nextCode;
        } else {
            // With all 4096 codes used, a clear code restarts the table and widths, and the
            // current pair is not added.
            writer.Put(clearCode, codeSize);
            table.clear();
            nextCode = endCode + 1;
            codeSize = minCodeSize + 1;
        }
        prefix = k;
    }
    writer.Put(prefix, codeSize);
    writer.Put(endCode, codeSize);
    return writer.Finish();
}

bool AppendFrame(QByteArray& out, const QImage& frame, int delayCentiseconds)
{
    QList<QRgb> colours;
    QHash<QRgb, int> indexOf;
    QList<int> indexes;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            // Alpha is dropped, so colours differing only in alpha share an entry.
            const QRgb rgb = frame.pixel(x, y) & 0xFFFFFF;
            auto it = indexOf.find(rgb);
            if (it == indexOf.end()) {
                if (colours.size() == 256)
                    return false;
                it = indexOf.insert(rgb, static_cast<int>(colours.size()));
                colours << rgb;
            }
            indexes << it.value();
        }
    }
    // The smallest power of two holding every colour, at least 2 entries; e.g. 5 colours give 3
    // bits, and entries 5 to 7 are padded black.
    int tableBits = 1;
    while ((1 << tableBits) < colours.size())
        ++tableBits;
    // Graphic control extension: no transparency, the frame stays until the next one covers it.
    out.append("\x21\xF9\x04\x04", 4);
    PutWord(out, delayCentiseconds);
    out.append("\x00\x00", 2);
    out.append('\x2C');
    PutWord(out, 0);
    PutWord(out, 0);
    PutWord(out, frame.width());
    PutWord(out, frame.height());
    // Sets the local table flag; the size field n means 2^(n+1) entries.
    out.append(static_cast<char>(0x80 | (tableBits - 1)));
    for (int i = 0; i < (1 << tableBits); ++i) {
        const QRgb rgb = i < colours.size() ? colours.at(i) : 0;
        out.append(static_cast<char>(qRed(rgb)));
        out.append(static_cast<char>(qGreen(rgb)));
        out.append(static_cast<char>(qBlue(rgb)));
    }
    // GIF needs a minimum code size of at least 2, so a 1-bit table still uses 2.
    const int minCodeSize = tableBits < 2 ? 2 : tableBits;
    out.append(static_cast<char>(minCodeSize));
    out.append(CompressLzw(indexes, minCodeSize));
    return true;
}

} // namespace

QByteArray WriteLoopingGif(const QList<QImage>& frames, int delayCentiseconds)
{
    if (frames.isEmpty())
        return {};
    // The first frame sets the screen size, and every frame must match it.
    const QSize size = frames.first().size();
    QByteArray out("GIF89a");
    PutWord(out, size.width());
    PutWord(out, size.height());
    out.append("\x00\x00\x00", 3);  // no global colour table
    out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);  // loop for ever
    for (const QImage& frame : frames) {
        if (frame.size() != size || !AppendFrame(out, frame, delayCentiseconds))
            return {};
    }
    out.append('\x3B');
    return out;
}
