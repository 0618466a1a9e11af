/*
 * Fills in test defaults only where the environment lacks them; the two folder paths come from
 * compile-time definitions.
 */
#include "support/TTestEnvironment.h"

#include <QByteArray>
#include <QtGlobal>

namespace {

void SetDefault(const char* name, const char* value)
{
    // A variable that is set but empty counts as set and is left alone.
    if (!qEnvironmentVariableIsSet(name))
        qputenv(name, QByteArray(value));
}

} // namespace

void PrepareTestEnvironment()
{
    SetDefault("QT_QPA_PLATFORM", "offscreen");
    SetDefault("KOLVENA_AUDIO_OUTPUT", "null");
    SetDefault("KOLVENA_BIN_DIR", KOLVENA_TEST_BIN_DIR);
    SetDefault("KOLVENA_SOURCE_DIR", KOLVENA_TEST_SOURCE_DIR);
}
