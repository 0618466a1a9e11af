/*
 * The command-line entry point: it fixes the allocator's large-block threshold, sets up Qt and the
 * registry settings, runs the command named by the arguments and turns any escaping exception into
 * exit code 1.
 */
#include <cstdio>
#include <exception>

#include <QCoreApplication>
#include <QTextStream>

#include "cli/TKolvenaCli.h"
#include "core/ProcessMemory.h"
#include "core/TLumetraRegistrySettingsUnit.h"

int main(int argc, char** argv)
{
    KeepLargeBlocksOutOfTheHeap();
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    try {
        TLumetraRegistrySettings::Initialize();
        // The program's own name is dropped, so the command name comes first.
        return RunKolvenaCli(QCoreApplication::arguments().mid(1), out, err);
    } catch (const std::exception& error) {
        out.flush();
        err << "kolvena-cli: " << error.what() << "\n";
        return 1;
    }
}
