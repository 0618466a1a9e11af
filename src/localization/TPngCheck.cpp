/*
 * Checks that a byte buffer is a complete PNG without decoding pixels. CheckPng walks the chunks
 * from just past the signature, reading each big-endian length and checking it against the bytes
 * left and the stored CRC. It takes the size from the first chunk and accepts the data only when
 * an IEND chunk ends it exactly.
 */
#include "localization/TPngCheck.h"

#include <cstdint>
#include <cstring>

#include "platform/dataset/TCrc32.h"

namespace {

constexpr char Signature[] = "\x89PNG\r\n\x1a\n";
// The literal's array also holds a terminating NUL, so the compared length is given here instead
// of taken from sizeof.
constexpr qsizetype SignatureSize = 8;
constexpr qsizetype HeaderDataSize = 13;
// A length above 2^31 - 1 is not a PNG chunk length.
constexpr std::uint32_t MaximumChunkLength = 0x7FFFFFFF;

std::uint32_t ReadBigEndian32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return (std::uint32_t{u[0]} << 24) | (std::uint32_t{u[1]} << 16) | (std::uint32_t{u[2]} << 8) | u[3];
}

} // namespace

std::optional<QSize> CheckPng(const QByteArray& Data)
{
    if (Data.size() < SignatureSize || std::memcmp(Data.constData(), Signature, SignatureSize) != 0)
        return std::nullopt;
    std::optional<QSize> size;
    bool hasPixels = false;
    qsizetype at = SignatureSize;
    while (Data.size() - at >= 12) {
        const char* chunk = Data.constData() + at;
        const std::uint32_t length = ReadBigEndian32(chunk);
        // Length, type and CRC take 12 bytes besides the body, and the body is checked against
        // what remains after them, so nothing overflows: with 40 bytes left, a length of 29 is
        // refused.
        if (length > MaximumChunkLength || static_cast<qsizetype>(length) > Data.size() - at - 12)
            return std::nullopt;
        const char* type = chunk + 4;
        const char* body = chunk + 8;
        if (Crc32(type, length + 4) != ReadBigEndian32(body + length))
            return std::nullopt;
        const bool isHeader = std::memcmp(type, "IHDR", 4) == 0;
        // IHDR must be the first chunk and may appear nowhere else.
        if (isHeader != (at == SignatureSize))
            return std::nullopt;
        if (isHeader) {
            if (length != HeaderDataSize)
                return std::nullopt;
            const auto width = static_cast<int>(ReadBigEndian32(body));
            const auto height = static_cast<int>(ReadBigEndian32(body + 4));
            if (width <= 0 || height <= 0)
                return std::nullopt;
            size = QSize(width, height);
        }
        hasPixels = hasPixels || std::memcmp(type, "IDAT", 4) == 0;
        at += 12 + static_cast<qsizetype>(length);
        // IEND must end the data with no bytes after it and follow at least one IDAT; size is set
        // by then because the first chunk had to be IHDR.
        if (std::memcmp(type, "IEND", 4) == 0)
            return at == Data.size() && hasPixels ? size : std::nullopt;
    }
    return std::nullopt;
}
