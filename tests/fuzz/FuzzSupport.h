#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <QByteArray>
#include <QString>

// Shared by the fuzz targets (tests/fuzz/<target>.cpp). Each target defines LLVMFuzzerTestOneInput and
// may define LLVMFuzzerInitialize; libFuzzer or the replay main (FuzzReplayMain.cpp) calls them.

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// A property the target checks on what the parser made of its input; a broken one ends the run so
// that libFuzzer (or CTest replaying the corpus) reports the input.
#define FUZZ_CHECK(condition)                                                                             \
    do {                                                                                                  \
        if (!(condition)) {                                                                               \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);            \
            std::abort();                                                                                 \
        }                                                                                                 \
    } while (false)

// Gives the process a private user environment (HOME, XDG folders, TMPDIR) for the rest of its run, once,
// and silences Qt's messages.
void PrepareFuzzUserEnvironment();

// The input as bytes.
inline QByteArray FuzzInput(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// Writes the bytes as the whole content of the file; aborts when that fails (the target's own fault).
void WriteFuzzFile(const QString& path, const QByteArray& content);

// Whether the bytes are valid UTF-8.
bool IsValidUtf8(const QByteArray& text);
