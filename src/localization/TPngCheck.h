#pragma once

#include <optional>

#include <QByteArray>
#include <QSize>

// Checks that Data is a whole PNG file without decoding its pixels: the signature, an IHDR chunk first
// with a non-zero size, every chunk inside the data with a correct CRC, at least one IDAT, and IEND
// last. Returns the picture's size, or nothing for anything else.
std::optional<QSize> CheckPng(const QByteArray& Data);
