#pragma once

#include <cstddef>
#include <memory>
#include <string>

// A sound sink behind the engine's mixer.
//
// Lifecycle: the engine creates one output with CreateAudioOutput, calls Open once, then Write and Pause
// any number of times from its mixer thread only, and finally destroys it (which closes the device).
// Open failing means the output is unusable; the engine's Init then fails.
//
// Samples are interleaved stereo 32-bit floats at EngineSampleRate, already clipped to [-1, 1].
// Write blocks until the sink has taken the frames at the pace of real time (a sound card's, or a clock's
// for the sinks without one), so the mixer never runs ahead of playback by more than one block.
class TAudioOutput
{
public:
    virtual ~TAudioOutput() = default;

    virtual bool Open() = 0;
    virtual void Write(const float* Samples, std::size_t Frames) = 0;
    // Nothing will be written for a while: the next Write starts a new stretch of real time.
    virtual void Pause() = 0;
};

// The output of a name: "null" (silent, clock-paced), "null-unpaced" (silent, taking the sound as fast
// as it is decoded: for benchmarks that play hours of a stream in minutes), "file:PATH" (raw 16-bit
// little-endian PCM written to PATH as it is played, clock-paced), "default" (the system's sound
// device). Returns nothing for an unknown name.
std::unique_ptr<TAudioOutput> CreateAudioOutput(const std::string& Name);

// The output name given by KOLVENA_AUDIO_OUTPUT, "default" when it is unset or empty.
std::string AudioOutputNameFromEnvironment();
