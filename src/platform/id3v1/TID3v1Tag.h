#pragma once

#include <cstdint>

#include <QByteArray>
#include <QString>

// An ID3v1.1 tag: the 128-byte block at the end of an MP3 or AAC file. Texts are stored as UTF-8,
// cut to their field's size at a character boundary; genre 255 means none.
class TID3v1Tag
{
public:
    static constexpr int KTagSize = 128;

    QString Title;
    QString Artist;
    QString Album;
    QString Year;
    QString Comment;
    std::uint8_t Track = 0;
    std::uint8_t Genre = 255;

    QByteArray ToBytes() const;
    // Reads a tag from the last 128 bytes of a block; false when they are not a tag.
    bool FromBytes(const QByteArray& block);

    // Replaces the tag at the end of the file (or appends one); false when the file cannot be written.
    bool SaveToFile(const QString& path) const;
};
