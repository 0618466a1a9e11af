// Writes the values "P<index>_0" to "P<index>_19" under HKEY_CURRENT_USER\Shared, one registry
// operation each; the concurrency test runs several of these at once.
#include <cstdlib>

#include <QString>

#include "platform/registry/TRegistry.h"

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const QString index = QString::fromLocal8Bit(argv[1]);
    TRegistry registry;
    if (!registry.OpenKey("Shared", true))
        return 1;
    for (int j = 0; j < 20; ++j)
        registry.WriteInteger(QStringLiteral("P%1_%2").arg(index).arg(j), j);
    return 0;
}
