/*
 * Checks SplitCommandLine on several lines. Items split at runs of blanks outside double quotes,
 * and the quotes are dropped. Quoted text keeps its blanks and joins the text next to it, and an
 * empty quoted pair stays an empty item. An unclosed quote runs to the end of the line, and an
 * empty line gives no items.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/audioengine/encode/TCommandLine.h"

TEST(TCommandLine, SplitsAtBlanksOutsideQuotes)
{
    using TItems = std::vector<std::string>;
    const std::vector<std::pair<std::string, TItems>> cases = {
        {"\"lame\" --alt-preset standard - \"/music/a b/encoded_buffer.tmp\"",
         {"lame", "--alt-preset", "standard", "-", "/music/a b/encoded_buffer.tmp"}},
        {"  lame   -  ", {"lame", "-"}},
        {"lame \"\" x", {"lame", "", "x"}},
        {"a\"b c\"d", {"ab cd"}},
        {"lame \"unclosed quote", {"lame", "unclosed quote"}},
        {"", {}},
    };
    for (const auto& [line, items] : cases) {
        EXPECT_EQ(SplitCommandLine(line), items) << line;
    }
}
