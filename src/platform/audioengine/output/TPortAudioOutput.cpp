#include "platform/audioengine/output/TPortAudioOutput.h"

#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

#include <portaudio.h>

#include "platform/audioengine/TAudioTypes.h"

namespace {

// While it lives, the process's standard error goes nowhere: ALSA and JACK print dozens of lines while
// PortAudio looks for devices, which a machine without sound turns into noise for every start.
class TQuietStandardError
{
public:
    TQuietStandardError() : FSaved(::dup(STDERR_FILENO))
    {
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (FSaved >= 0 && null >= 0)
            ::dup2(null, STDERR_FILENO);
        if (null >= 0)
            ::close(null);
    }
    ~TQuietStandardError()
    {
        if (FSaved >= 0) {
            ::dup2(FSaved, STDERR_FILENO);
            ::close(FSaved);
        }
    }
    TQuietStandardError(const TQuietStandardError&) = delete;
    TQuietStandardError& operator=(const TQuietStandardError&) = delete;

private:
    const int FSaved;
};

} // namespace

TPortAudioOutput::~TPortAudioOutput()
{
    const TQuietStandardError quiet;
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
    // A JACK client must not start a JACK server of its own just to find none.
    ::setenv("JACK_NO_START_SERVER", "1", 0);
    const TQuietStandardError quiet;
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
