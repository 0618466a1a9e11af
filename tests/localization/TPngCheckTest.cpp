/*
 * Tests CheckPng, which returns a QSize for a whole, well-formed PNG and a false value for
 * anything else. The helpers build PNGs chunk by chunk: a big-endian data length, the four-letter
 * type, the data, and a CRC over type plus data from Crc32. A PNG from Qt's own encoder covers the
 * real case. Hand-built ones carry IDAT bytes that are not compressed data, so a passing size
 * shows the check never inflates the pixels.
 */
#include "localization/TPngCheck.h"

#include <cstdint>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <gtest/gtest.h>

#include "platform/dataset/TCrc32.h"

namespace {

const QByteArray Signature("\x89PNG\r\n\x1a\n", 8);

QByteArray BigEndian32(std::uint32_t value)
{
    // Most significant byte first, as PNG stores every number: 0x00000010 becomes 00 00 00 10.
    const char bytes[] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                          static_cast<char>(value >> 8), static_cast<char>(value)};
    return QByteArray(bytes, 4);
}

QByteArray Chunk(const QByteArray& type, const QByteArray& data)
{
    const QByteArray typed = type + data;
    // The length counts only the data, and the CRC covers type and data but not the length. This
    // follows the PNG chunk layout.
    return BigEndian32(static_cast<std::uint32_t>(data.size())) + typed +
           BigEndian32(Crc32(typed.constData(), static_cast<std::size_t>(typed.size())));
}

QByteArray Header(std::uint32_t width, std::uint32_t height)
{
    // The 13-byte IHDR body is width, height, then bit depth 8, colour type 2 (truecolour), and
    // zero for compression, filter and interlace.
    return Chunk("IHDR", BigEndian32(width) + BigEndian32(height) + QByteArray("\x08\x02\x00\x00\x00", 5));
}

const QByteArray Pixels = Chunk("IDAT", "not inflated by the check");
const QByteArray End = Chunk("IEND", "");

QByteArray QtPng()
{
    QImage picture(7, 3, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
}

} // namespace

TEST(TPngCheck, GivesTheSizeOfAWholePng)
{
    EXPECT_EQ(CheckPng(QtPng()), QSize(7, 3));
    EXPECT_EQ(CheckPng(Signature + Header(16, 11) + Chunk("tEXt", "a=b") + Pixels + Pixels + End),
              QSize(16, 11));
}

TEST(TPngCheck, RejectsWhatIsNotAWholePng)
{
    const QByteArray valid = Signature + Header(2, 2) + Pixels + End;
    QByteArray badCrc = valid;
    // Index size - End.size() - 1 is the last byte before the IEND chunk, which is the final CRC
    // byte of the IDAT chunk. Flipping its low bit leaves every length and type intact.
    badCrc[badCrc.size() - End.size() - 1] = static_cast<char>(badCrc[badCrc.size() - End.size() - 1] ^ 1);
    const struct
    {
        const char* Name;
        QByteArray Data;
    } cases[] = {
        {"empty", {}},
        {"signature only", Signature},
        {"no signature", Header(2, 2) + Pixels + End},
        {"zero width", Signature + Header(0, 2) + Pixels + End},
        {"zero height", Signature + Header(2, 0) + Pixels + End},
        {"width beyond a signed size", Signature + Header(0x80000000u, 2) + Pixels + End},
        {"header not first", Signature + Pixels + Header(2, 2) + End},
        {"two headers", Signature + Header(2, 2) + Header(2, 2) + Pixels + End},
        {"header of the wrong length",
         Signature + Chunk("IHDR", BigEndian32(2) + BigEndian32(2)) + Pixels + End},
        {"no pixels", Signature + Header(2, 2) + End},
        {"no end", Signature + Header(2, 2) + Pixels},
        {"bytes after the end", valid + "x"},
        {"a chunk with a wrong CRC", badCrc},
        {"a length beyond the data", Signature + Header(2, 2) + BigEndian32(0x7FFFFFF0u) + "IDAT"},
        {"a length beyond any chunk", Signature + Header(2, 2) + BigEndian32(0xFFFFFFF0u) + "IDAT" + End},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_FALSE(CheckPng(c.Data));
    }
}

TEST(TPngCheck, RejectsEveryTruncationAndEveryFlippedByte)
{
    const QByteArray png = QtPng();
    for (qsizetype size = 0; size < png.size(); ++size)
        EXPECT_FALSE(CheckPng(png.left(size))) << "cut to " << size;
    for (qsizetype at = 0; at < png.size(); ++at) {
        QByteArray flipped = png;
        // XOR with 0x10 changes exactly one bit of one byte. Each position of the Qt-made PNG is
        // tried in turn.
        flipped[at] = static_cast<char>(flipped[at] ^ 0x10);
        EXPECT_FALSE(CheckPng(flipped)) << "byte " << at;
    }
}
