#pragma once

#include "platform/audioengine/output/TAudioOutput.h"
#include "platform/audioengine/output/TPacedClock.h"

// Silent output paced by the clock, for headless runs and tests.
class TNullOutput final : public TAudioOutput
{
public:
    bool Open() override;
    void Write(const float* Samples, std::size_t Frames) override;
    void Pause() override;

private:
    TPacedClock FClock;
};
