/*
 * Checks the stream-title helpers on fixed inputs: text decoding, picking the title out of a
 * metadata text, joining artist and title fields, and case-blind lookup in header items. Table
 * cases run under SCOPED_TRACE, so a failure names its case.
 */
#include <gtest/gtest.h>

#include "audio/TStreamTitleUnit.h"

namespace {

struct TTextCase
{
    const char* Name;
    QByteArray Input;
    QByteArray Expected;
};

// The choice holds for the whole text. In the last case a single incomplete UTF-8 sequence makes
// every byte read as windows-1251, so the trailing lead byte becomes a letter instead of being
// dropped.
TEST(TStreamTitle, TakesValidUtf8AsItIsAndAnythingElseAsWindows1251)
{
    const TTextCase cases[] = {
        {"ASCII", "Artist - Title", "Artist - Title"},
        {"UTF-8 Cyrillic", "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE", "Кино"},
        {"windows-1251 Cyrillic", "\xCA\xE8\xED\xEE - \xC3\xF0\xF3\xEF\xEF\xE0 \xEA\xF0\xEE\xE2\xE8",
         "Кино - Группа крови"},
        {"windows-1251 yo and typographic quotes", "\xA8\xB8 \x93x\x94", "Ёё “x”"},
        {"cut UTF-8 sequence", "Caf\xC3", "CafГ"},
    };
    for (const TTextCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(DecodeStreamText(c.Input), c.Expected);
    }
}

// Without the StreamTitle key the text comes back whole. A title with no ';' after it gives an
// empty result. With no quotes at all, as the last case shows, the characters right after '=' and
// right before ';' are dropped as if they were quotes.
TEST(TStreamTitle, ReadsTheTitleOfAMetadataText)
{
    const TTextCase cases[] = {
        {"title and address", "StreamTitle='Artist - Song';StreamUrl='http://x';", "Artist - Song"},
        {"blanks around the title", "StreamTitle=' Artist - Song  ';", "Artist - Song"},
        {"semicolon inside the title", "StreamTitle='Rock; Roll - Live';StreamUrl='';", "Rock; Roll - Live"},
        {"no StreamTitle", "Just text", "Just text"},
        {"no semicolon", "StreamTitle='Artist - Song'", ""},
        {"empty title", "StreamTitle='';", ""},
        {"windows-1251 title", "StreamTitle='\xCA\xE8\xED\xEE - \xC0';", "Кино - А"},
        // Without "';" the title loses the whole character in front of ";", never a part of it.
        {"no closing quote, Cyrillic before the semicolon", "StreamTitle='Кино - Ая;", "Кино - А"},
        {"no quote after the equals sign", "StreamTitle=Дом;", "о"},
    };
    for (const TTextCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(GetMetaTitle(c.Input), c.Expected);
    }
}

TEST(TStreamTitle, JoinsOggArtistAndTitleOnlyWhenBothArePresent)
{
    EXPECT_EQ(GetOggTitle({"artist=Band", "TITLE=Song"}), QByteArray("Band - Song"));
    // Keys match without regard to case, and an empty title still yields the artist and the dash,
    // with no trailing blank.
    EXPECT_EQ(GetOggTitle({"ARTIST=Band", "TITLE="}), QByteArray("Band -"));
    // Without an artist the result is empty even though a title is present.
    EXPECT_EQ(GetOggTitle({"TITLE=Song"}), QByteArray());
}

TEST(TStreamTitle, FindsHeaderValuesWithoutRegardToCase)
{
    // The explicit length keeps the bytes after each embedded NUL, where a C-string constructor
    // would stop at the first one; the items are split at those NULs.
    const QList<QByteArray> headers =
        SplitTagItems(QByteArray("ICY 200 OK\0icy-name:  My Radio\0ICY-BR:128\0\0", 42));
    // Leading blanks of the value are removed.
    EXPECT_EQ(FindTagValue(headers, "Icy-Name", ':'), QByteArray("My Radio"));
    EXPECT_EQ(FindTagValue(headers, "icy-br", ':'), QByteArray("128"));
    EXPECT_FALSE(FindTagValue(headers, "icy-genre", ':'));
}

} // namespace
