/*
 * Converts a TID3v1Tag to and from the 128-byte ID3v1.1 block and writes that block at a file's
 * end. Fields sit at fixed offsets. A track number takes the last two comment bytes: a zero, then
 * the number.
 */
#include "platform/id3v1/TID3v1Tag.h"

#include <QFile>

namespace {

void PutField(QByteArray& block, int offset, int size, const QString& text)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() > size) {
        int cut = size;
        // Backs up over continuation bytes (10xxxxxx), so the cut lands on the first byte of a
        // sequence. Example: 29 ASCII bytes then "é" (2 bytes), with size 30, is cut to 29 bytes.
        while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80)
            --cut; // never split a UTF-8 sequence
        bytes.truncate(cut);
    }
    block.replace(offset, bytes.size(), bytes);
}

QString GetField(const QByteArray& block, int offset, int size)
{
    QByteArray bytes = block.mid(offset, size);
    const qsizetype end = bytes.indexOf('\0');
    if (end >= 0)
        bytes.truncate(end);
    return QString::fromUtf8(bytes).trimmed();
}

} // namespace

QByteArray TID3v1Tag::ToBytes() const
{
    QByteArray block(KTagSize, '\0');
    block.replace(0, 3, "TAG");
    PutField(block, 3, 30, Title);
    PutField(block, 33, 30, Artist);
    PutField(block, 63, 30, Album);
    PutField(block, 93, 4, Year);
    // With a track, the comment gets 28 bytes, leaving byte 125 zero as the marker FromBytes looks
    // for.
    PutField(block, 97, Track ? 28 : 30, Comment);
    if (Track)
        block[126] = static_cast<char>(Track);
    block[127] = static_cast<char>(Genre);
    return block;
}

bool TID3v1Tag::FromBytes(const QByteArray& block)
{
    if (block.size() < KTagSize)
        return false;
    const QByteArray tag = block.right(KTagSize);
    if (!tag.startsWith("TAG"))
        return false;
    Title = GetField(tag, 3, 30);
    Artist = GetField(tag, 33, 30);
    Album = GetField(tag, 63, 30);
    Year = GetField(tag, 93, 4);
    const bool hasTrack = tag[125] == '\0' && tag[126] != '\0';
    Comment = GetField(tag, 97, hasTrack ? 28 : 30);
    Track = hasTrack ? static_cast<std::uint8_t>(tag[126]) : 0;
    Genre = static_cast<std::uint8_t>(tag[127]);
    return true;
}

bool TID3v1Tag::SaveToFile(const QString& path) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    qint64 end = file.size();
    // An existing tag is overwritten in place; otherwise the block is appended. The resize drops
    // anything that lay past it.
    if (end >= KTagSize && file.seek(end - KTagSize) && file.read(3) == "TAG")
        end -= KTagSize;
    return file.seek(end) && file.write(ToBytes()) == KTagSize && file.resize(end + KTagSize);
}
