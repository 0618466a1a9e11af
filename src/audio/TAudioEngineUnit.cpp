/*
 * Owns the single process-wide audio engine as a function-local static, and wraps its set-up, its
 * tear-down and the adjustment of volume effects.
 */
#include "audio/TAudioEngineUnit.h"

#include <stdexcept>

#include "platform/audioengine/output/TAudioOutput.h"

namespace {

constexpr int KNetworkTimeoutMilliseconds = 5000;

} // namespace

TAudioEngine& GetAudioEngine()
{
    static TAudioEngine engine;
    return engine;
}

void InitializeAudioEngine(const std::string& OutputName)
{
    if (!GetAudioEngine().Init(OutputName))
        throw std::runtime_error("Can't initialize device");
    GetAudioEngine().SetNetworkTimeout(KNetworkTimeoutMilliseconds);
}

void FinalizeAudioEngine()
{
    GetAudioEngine().Free();
}

void SetVolumeEffectLevel(TAudioHandle Effect, double Volume)
{
    // The effect's current parameters are read first so that only the volume changes. An effect
    // that reports none starts from default parameters.
    TVolumeParameters parameters = GetAudioEngine().GetEffectParameters(Effect).value_or(TVolumeParameters{});
    parameters.FVolume = static_cast<float>(Volume);
    GetAudioEngine().SetEffectParameters(Effect, parameters);
}
