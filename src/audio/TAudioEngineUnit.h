#pragma once

#include "platform/audioengine/TAudioEngine.h"

// The process's one audio engine, shared by the stream playback and the file playback.

// The engine, created on first use (not yet initialised).
TAudioEngine& GetAudioEngine();

// Opens the output named by KOLVENA_AUDIO_OUTPUT ("default" when unset: the sound device; "null";
// "file:PATH") and sets the network settings (a five-second time-out). Throws std::runtime_error
// "Can't initialize device" when the output cannot be opened. Call once, on the user-interface thread.
void InitializeAudioEngine();

// Frees every stream and closes the output; the playback classes must be stopped first.
void FinalizeAudioEngine();

// Sets the level of a volume effect (1.0 unchanged, above 1.0 amplified).
void SetVolumeEffectLevel(TAudioHandle Effect, double Volume);
