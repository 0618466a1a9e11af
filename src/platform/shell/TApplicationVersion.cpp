/*
 * Formats the compiled-in version numbers as dotted text.
 */
#include "platform/shell/TApplicationVersion.h"

QString TApplicationVersion::ToString() const
{
    return QStringLiteral("%1.%2.%3.%4").arg(Major).arg(Minor).arg(Release).arg(Build);
}

TApplicationVersion GetApplicationVersion()
{
    return {KOLVENA_VERSION_MAJOR, KOLVENA_VERSION_MINOR, KOLVENA_VERSION_RELEASE, KOLVENA_VERSION_BUILD};
}
