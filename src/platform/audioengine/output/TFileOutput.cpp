/*
 * Converts each written block to 16-bit samples and writes them to the file. The flush makes the
 * file complete after every block, and the clock then paces the caller.
 */
#include "platform/audioengine/output/TFileOutput.h"

#include <cmath>
#include <cstdint>
#include <utility>

TFileOutput::TFileOutput(std::string Path) : FPath(std::move(Path)) {}

TFileOutput::~TFileOutput()
{
    if (FFile) {
        std::fclose(FFile);
    }
}

bool TFileOutput::Open()
{
    FFile = std::fopen(FPath.c_str(), "wb");
    return FFile != nullptr;
}

void TFileOutput::Write(const float* Samples, std::size_t Frames)
{
    // Two samples per frame and two bytes per sample: 512 frames give 1024 samples and 2048 bytes.
    // Input is already clipped, so scaling by 32767 stays within int16.
    const std::size_t count = Frames * 2;
    FBytes.resize(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        const auto value = static_cast<std::int16_t>(std::lrint(Samples[i] * 32767.0f));
        const auto bits = static_cast<std::uint16_t>(value);
        FBytes[2 * i] = static_cast<unsigned char>(bits & 0xFF);
        FBytes[2 * i + 1] = static_cast<unsigned char>(bits >> 8);
    }
    std::fwrite(FBytes.data(), 1, FBytes.size(), FFile);
    std::fflush(FFile);
    FClock.Advance(Frames);
}

void TFileOutput::Pause()
{
    // The next Write starts a fresh stretch of clock time.
    FClock.Restart();
}
