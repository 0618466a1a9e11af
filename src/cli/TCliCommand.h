#pragma once

#include <QStringList>
#include <QTextStream>

// One command of kolvena-cli: its name, its usage line and the routine that runs it with the
// arguments after the name. A routine returns the exit code: 0 on success, KUsageError when the
// arguments do not fit, 1 (or another documented code) on failure.
struct TCliCommand
{
    using TRun = int (*)(const QStringList& arguments, QTextStream& out, QTextStream& err);

    const char* Name;
    const char* Usage;
    TRun Run;
};

constexpr int KUsageError = 2;
