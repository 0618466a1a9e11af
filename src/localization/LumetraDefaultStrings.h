#pragma once

#include <span>
#include <string_view>

// The program's built-in texts (Russian), which are at the same time the keys every language file
// must define: the texts of the program's own windows, menus and messages, then those of the crash
// reporter. Keys are unique; a few crash-reporter texts hold "%s" for the program's name and CR LF
// line breaks.
struct TLumetraDefaultString
{
    std::u16string_view ID;
    std::u16string_view Value;
};

std::span<const TLumetraDefaultString> LumetraDefaultStrings();
