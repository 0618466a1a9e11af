#include "platform/audioengine/output/TAudioOutput.h"

#include <cstdlib>

#include "platform/audioengine/output/TFileOutput.h"
#include "platform/audioengine/output/TNullOutput.h"
#include "platform/audioengine/output/TPortAudioOutput.h"

std::unique_ptr<TAudioOutput> CreateAudioOutput(const std::string& Specification)
{
    static const std::string filePrefix = "file:";
    if (Specification == "null") {
        return std::make_unique<TNullOutput>();
    }
    if (Specification == "default") {
        return std::make_unique<TPortAudioOutput>();
    }
    if (Specification.starts_with(filePrefix) && Specification.size() > filePrefix.size()) {
        return std::make_unique<TFileOutput>(Specification.substr(filePrefix.size()));
    }
    return nullptr;
}

std::string AudioOutputSpecificationFromEnvironment()
{
    const char* value = std::getenv("KOLVENA_AUDIO_OUTPUT");
    return value && *value ? std::string(value) : std::string("default");
}
