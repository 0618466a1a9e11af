/*
 * Computes CRC-32 from lookup tables built at compile time, folding eight input bytes per step and
 * finishing with a byte-by-byte tail.
 */
#include "platform/dataset/TCrc32.h"

#include <array>

namespace {

using TCrcTables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr TCrcTables MakeTables()
{
    TCrcTables tables{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t crc = i;
        // Each bit takes one reflected shift. The mask is all ones only when the low bit is set,
        // so the polynomial is XORed in without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        tables[0][i] = crc;
    }
    for (std::size_t t = 1; t < 8; ++t)
        for (std::size_t i = 0; i < 256; ++i)
            tables[t][i] = (tables[t - 1][i] >> 8) ^ tables[0][tables[t - 1][i] & 0xFF];
    return tables;
}

constexpr TCrcTables KTables = MakeTables();

} // namespace

std::uint32_t Crc32(const void* data, std::size_t size, std::uint32_t crc)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    // Inverting on entry and on exit lets a previous result be passed back in to continue the sum;
    // size 0 returns Crc unchanged.
    crc = ~crc;
    for (; size >= 8; size -= 8, bytes += 8) {
        // The first four bytes are XORed into the CRC in little-endian order. Each byte then uses
        // the table for its distance from the end of the block.
        const std::uint32_t low = crc ^ (std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
                                         std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24);
        crc = KTables[7][low & 0xFF] ^ KTables[6][(low >> 8) & 0xFF] ^ KTables[5][(low >> 16) & 0xFF] ^
              KTables[4][low >> 24] ^ KTables[3][bytes[4]] ^ KTables[2][bytes[5]] ^ KTables[1][bytes[6]] ^
              KTables[0][bytes[7]];
    }
    for (; size > 0; --size, ++bytes)
        crc = (crc >> 8) ^ KTables[0][(crc ^ *bytes) & 0xFF];
    return ~crc;
}
