/*
 * Discards the sound: a paced output only advances the clock by the frames given, and an unpaced
 * one returns at once.
 */
#include "platform/audioengine/output/TNullOutput.h"

bool TNullOutput::Open()
{
    return true;
}

void TNullOutput::Write(const float*, std::size_t Frames)
{
    if (FPaced) {
        FClock.Advance(Frames);
    }
}

void TNullOutput::Pause()
{
    FClock.Restart();
}
