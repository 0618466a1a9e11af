#pragma once

#include "platform/audioengine/output/TAudioOutput.h"

// The system's default sound device through PortAudio, in blocking mode: Write returns when the device
// has room, which paces the mixer. Open fails cleanly on a machine without a usable device, and the
// sound libraries print nothing while it opens or closes the device.
class TPortAudioOutput final : public TAudioOutput
{
public:
    ~TPortAudioOutput() override;

    bool Open() override;
    void Write(const float* Samples, std::size_t Frames) override;
    void Pause() override;

private:
    void* FStream = nullptr;
    bool FInitialized = false;
};
