/*
 * Maps an output name to a sink by exact match, with "file:" followed by a non-empty path as the
 * only prefixed form. Anything else, a bare "file:" included, gives nothing.
 */
#include "platform/audioengine/output/TAudioOutput.h"

#include <cstdlib>

#include "platform/audioengine/output/TFileOutput.h"
#include "platform/audioengine/output/TNullOutput.h"
#include "platform/audioengine/output/TPortAudioOutput.h"

std::unique_ptr<TAudioOutput> CreateAudioOutput(const std::string& Name)
{
    static const std::string filePrefix = "file:";
    if (Name == "null" || Name == "null-unpaced") {
        // The flag is true only for "null", the paced form; "null-unpaced" returns from Write at
        // once.
        return std::make_unique<TNullOutput>(Name == "null");
    }
    if (Name == "default") {
        return std::make_unique<TPortAudioOutput>();
    }
    if (Name.starts_with(filePrefix) && Name.size() > filePrefix.size()) {
        return std::make_unique<TFileOutput>(Name.substr(filePrefix.size()));
    }
    return nullptr;
}

std::string AudioOutputNameFromEnvironment()
{
    const char* value = std::getenv("KOLVENA_AUDIO_OUTPUT");
    return value && *value ? std::string(value) : std::string("default");
}
