#pragma once

// Sets what every test process expects unless the caller already set it: no display
// (QT_QPA_PLATFORM=offscreen), no sound card (KOLVENA_AUDIO_OUTPUT=null), and where the built
// executables (KOLVENA_BIN_DIR) and the repository (KOLVENA_SOURCE_DIR) are.
// Every test main calls it before creating the application object.
void PrepareTestEnvironment();
