#pragma once

#include "cli/TCliCommand.h"

// kolvena-cli update-catalogue: refreshes the catalogue from the catalogue server, printing each state,
// the overall progress and the result; a failure is preceded by the line "reason <failure>: <what
// failed>". Ctrl-C aborts the update cleanly. Exit code: 0 updated, 1 failed, KAbortedExitCode aborted.
constexpr int KAbortedExitCode = 3;
int RunUpdateCatalogueCommand(const QStringList& arguments, QTextStream& out, QTextStream& err);

// kolvena-cli check-update [--auto] [--skip]: the program update check, manual or (--auto) automatic,
// with the dialog and message boxes printed as text; --skip ticks "skip this version". The result is
// printed to the error output. Exit code: 0 when a reply came or no check was due, 1 without a reply.
int RunCheckUpdateCommand(const QStringList& arguments, QTextStream& out, QTextStream& err);
