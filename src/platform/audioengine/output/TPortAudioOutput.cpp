#include "platform/audioengine/output/TPortAudioOutput.h"

#include <portaudio.h>

#include "platform/audioengine/TAudioTypes.h"

TPortAudioOutput::~TPortAudioOutput()
{
    if (FStream) {
        Pa_StopStream(FStream);
        Pa_CloseStream(FStream);
    }
    if (FInitialized) {
        Pa_Terminate();
    }
}

bool TPortAudioOutput::Open()
{
    FInitialized = Pa_Initialize() == paNoError;
    if (!FInitialized) {
        return false;
    }
    if (Pa_OpenDefaultStream(&FStream, 0, EngineChannels, paFloat32, EngineSampleRate,
                             paFramesPerBufferUnspecified, nullptr, nullptr) != paNoError) {
        FStream = nullptr;
        return false;
    }
    return Pa_StartStream(FStream) == paNoError;
}

void TPortAudioOutput::Write(const float* Samples, std::size_t Frames)
{
    Pa_WriteStream(FStream, Samples, static_cast<unsigned long>(Frames));
}

void TPortAudioOutput::Pause() {}
