/*
 * Walks the line once, toggling the quoted state at each double quote and ending an item at each
 * unquoted space or tab.
 */
#include "platform/audioengine/encode/TCommandLine.h"

std::vector<std::string> SplitCommandLine(const std::string& CommandLine)
{
    std::vector<std::string> items;
    std::string item;
    bool inItem = false;
    bool quoted = false;
    for (const char c : CommandLine) {
        // A quote starts an item even when nothing follows it, so a pair of quotes with nothing
        // between them gives an empty argument.
        if (c == '"') {
            quoted = !quoted;
            inItem = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inItem) {
                items.push_back(std::move(item));
                item.clear();
            }
            inItem = false;
        } else {
            item += c;
            inItem = true;
        }
    }
    if (inItem) {
        items.push_back(std::move(item));
    }
    return items;
}
