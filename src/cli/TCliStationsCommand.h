#pragma once

#include "cli/TCliCommand.h"

// kolvena-cli stations [--title T] [--country N] [--genre N] [--bitrate N] [--time N]
//                      [--favourites|--history]
// Opens the catalogue as the main window does (backups included), applies the filter and prints the
// rows ("number<TAB>title<TAB>country<TAB>genre<TAB>bitrates") and then every facet with its counts.
// N is a position in the facet's list as printed ("--time" for the history only). Exit codes: 0,
// 1 when the data cannot be opened, 2 for a usage error.
int RunStationsCommand(const QStringList& arguments, QTextStream& out, QTextStream& err);
