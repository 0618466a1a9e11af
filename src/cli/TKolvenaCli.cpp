#include "cli/TKolvenaCli.h"

#include "cli/TCliCommand.h"
#include "cli/TCliInfoCommands.h"
#include "cli/TCliStationsCommand.h"

namespace {

const TCliCommand KCommands[] = {
    {"version", "version", &RunVersionCommand},
    {"settings", "settings", &RunSettingsCommand},
    {"languages", "languages", &RunLanguagesCommand},
    {"text", "text KEY", &RunTextCommand},
    {"stations",
     "stations [--title T] [--country N] [--genre N] [--bitrate N] [--time N] [--favourites|--history]",
     &RunStationsCommand},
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
        if (arguments.value(0) == QLatin1String(command.Name)) {
            const int exitCode = command.Run(arguments.mid(1), out, err);
            if (exitCode == KUsageError)
                err << "Usage: kolvena-cli " << command.Usage << "\n";
            return exitCode;
        }
    }
    PrintUsage(err);
    return KUsageError;
}
