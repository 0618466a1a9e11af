#pragma once

#include <cstddef>
#include <cstdint>

// CRC-32 (IEEE 802.3, as in zlib and PNG), computed eight bytes at a time. Pass the previous result
// as Crc to continue over more data; start with 0.
std::uint32_t Crc32(const void* data, std::size_t size, std::uint32_t crc = 0);
