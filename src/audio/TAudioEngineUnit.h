#pragma once

#include <string>

#include "platform/audioengine/TAudioEngine.h"
#include "platform/audioengine/output/TAudioOutput.h"

// The process's one audio engine, shared by the stream playback and the file playback.

// The engine, created on first use (not yet initialised).
TAudioEngine& GetAudioEngine();

// Opens the output of OutputName (by default the one KOLVENA_AUDIO_OUTPUT names, "default" when unset:
// the sound device; "null"; "file:PATH") and sets the network settings (a five-second time-out). Throws
// std::runtime_error "Can't initialize device" when the output cannot be opened. Call once, on the
// user-interface thread (again only after a failure).
void InitializeAudioEngine(const std::string& OutputName = AudioOutputNameFromEnvironment());

// Frees every stream and closes the output; the playback classes must be stopped first.
void FinalizeAudioEngine();

// Sets the level of a volume effect (1.0 unchanged, above 1.0 amplified).
void SetVolumeEffectLevel(TAudioHandle Effect, double Volume);
