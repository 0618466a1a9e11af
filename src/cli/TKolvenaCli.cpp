/*
 * Matches the first argument against a fixed command table and runs that command with the
 * remaining arguments. A usage error prints that command's usage line, and an unknown or missing
 * command prints the full list.
 */
#include "cli/TKolvenaCli.h"

#include "cli/TCliCommand.h"
#include "cli/TCliInfoCommands.h"
#include "cli/TCliNetworkCommands.h"
#include "cli/TCliPlayCommand.h"
#include "cli/TCliStationsCommand.h"

namespace {

// Entries are matched in table order. Usage is printed verbatim after "kolvena-cli ", both in the
// full list and after a usage error.
const TCliCommand KCommands[] = {
    {"version", "version", &RunVersionCommand},
    {"settings", "settings", &RunSettingsCommand},
    {"languages", "languages", &RunLanguagesCommand},
    {"text", "text KEY", &RunTextCommand},
    {"stations",
     "stations [--title T] [--country N] [--genre N] [--bitrate N] [--time N] [--favourites|--history]",
     &RunStationsCommand},
    {"play",
     "play (--id ENCODED_ID --bitrate B | --url URL | --file PATH) [--seconds N] [--record 1|2|3] [--volume V] "
     "[--timestamps]",
     &RunPlayCommand},
    {"update-catalogue", "update-catalogue   (exit code 0 updated, 1 failed, 3 aborted by Ctrl-C)",
     &RunUpdateCatalogueCommand},
    {"check-update", "check-update [--auto] [--skip]   (exit code 0 checked, 1 no reply)", &RunCheckUpdateCommand},
};

void PrintUsage(QTextStream& err)
{
    err << "Usage:\n";
    for (const TCliCommand& command : KCommands)
        err << "  kolvena-cli " << command.Usage << "\n";
}

} // namespace

int RunKolvenaCli(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    for (const TCliCommand& command : KCommands) {
        // For an empty list, value(0) returns a default QString that equals no command name, so
        // the full usage is printed.
        if (arguments.value(0) == QLatin1String(command.Name)) {
            const int exitCode = command.Run(arguments.mid(1), out, err);
            // Only KUsageError adds the usage line; every other code is passed through unchanged.
            if (exitCode == KUsageError)
                err << "Usage: kolvena-cli " << command.Usage << "\n";
            return exitCode;
        }
    }
    PrintUsage(err);
    return KUsageError;
}
