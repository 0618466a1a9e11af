#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/audioengine/output/TAudioOutput.h"
#include "platform/audioengine/output/TPacedClock.h"

// Writes what is played to a file as raw 16-bit little-endian stereo PCM at EngineSampleRate, block by
// block as it is played (paced by the clock like the null output). The file is created empty by Open.
class TFileOutput final : public TAudioOutput
{
public:
    explicit TFileOutput(std::string Path);
    ~TFileOutput() override;

    bool Open() override;
    void Write(const float* Samples, std::size_t Frames) override;
    void Pause() override;

private:
    std::string FPath;
    std::FILE* FFile = nullptr;
    std::vector<unsigned char> FBytes;
    TPacedClock FClock;
};
