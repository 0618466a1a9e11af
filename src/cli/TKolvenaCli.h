#pragma once

#include <QStringList>
#include <QTextStream>

// The windowless front end: the program's units driven from the command line. The first argument
// names the command (see the table in TKolvenaCli.cpp, printed by a call without one). Returns the
// exit code: 0 on success, 2 for a usage error, 1 for a failure.
int RunKolvenaCli(const QStringList& arguments, QTextStream& out, QTextStream& err);
