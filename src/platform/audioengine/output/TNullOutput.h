#pragma once

#include "platform/audioengine/output/TAudioOutput.h"
#include "platform/audioengine/output/TPacedClock.h"

// Silent output paced by the clock, for headless runs and tests; unpaced, it takes the sound as fast as it
// comes (benchmarks).
class TNullOutput final : public TAudioOutput
{
public:
    explicit TNullOutput(bool Paced = true) : FPaced(Paced) {}
    bool Open() override;
    void Write(const float* Samples, std::size_t Frames) override;
    void Pause() override;

private:
    const bool FPaced;
    TPacedClock FClock;
};
