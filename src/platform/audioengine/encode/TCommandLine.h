#pragma once

#include <string>
#include <vector>

// Splits a command line into its program and arguments: blanks separate them, double quotes group blanks
// into one and are removed ("\"lame\" --alt-preset standard - \"/music/a b.tmp\"" gives four items).
// An unclosed quote runs to the end of the line.
std::vector<std::string> SplitCommandLine(const std::string& CommandLine);
