#pragma once

#include <QStringList>
#include <QTextStream>

// The windowless front end: the program's units driven from the command line.
//   kolvena-cli version     the program's version
//   kolvena-cli settings    every setting with its current value (defaults are stored on first read)
//   kolvena-cli languages   the accepted language files: locale identifier and name
//   kolvena-cli text KEY    the text of a key in the language of the "ActiveLCID" setting
// Returns the exit code: 0 on success, 2 for a usage error, 1 for a failure.
int RunKolvenaCli(const QStringList& arguments, QTextStream& out, QTextStream& err);
