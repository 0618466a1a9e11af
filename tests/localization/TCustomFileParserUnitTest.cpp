/*
 * Tests the base file parser. FileStrings turns a device's bytes into lines: it picks UTF-8 or
 * UTF-16 from a leading byte order mark, uses UTF-8 without one, and splits on CR, LF or CR LF. A
 * second test checks the order in which CreateLocalization asks a subclass for its three parts.
 * TRecordingParser answers from fixed values and logs each call, and ReadLines wraps raw bytes in
 * a read-only QBuffer for it.
 */
#include "localization/TCustomFileParserUnit.h"

#include <QBuffer>
#include <QByteArray>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Answers from fixed values and records the order in which CreateLocalization asks.
class TRecordingParser : public TCustomFileParser
{
public:
    using TCustomFileParser::TCustomFileParser;

    std::uint32_t GetLCID() const override
    {
        Calls.append("LCID");
        return 1033;
    }
    QString GetDisplayedName() const override
    {
        Calls.append("DisplayedName");
        return "English";
    }
    TLocalizationStringArray GetStrings() const override
    {
        Calls.append("Strings");
        return {{"Key", "Text"}};
    }

    // Mutable so that the const overrides can log their calls.
    mutable QStringList Calls;
};

QStringList ReadLines(const QByteArray& bytes)
{
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return TRecordingParser(buffer).FileStrings();
}

// Builds UTF-16 by hand from each character's high and low byte, so the input does not depend on
// the decoding under test. For example, U+041A gives the bytes 1A 04 in little-endian order and 04
// 1A in big-endian order.
QByteArray Utf16(const QString& text, QSysInfo::Endian order)
{
    QByteArray bytes;
    for (const QChar c : text) {
        const char high = static_cast<char>(c.unicode() >> 8);
        const char low = static_cast<char>(c.unicode() & 0xFF);
        bytes.append(order == QSysInfo::LittleEndian ? low : high);
        bytes.append(order == QSysInfo::LittleEndian ? high : low);
    }
    return bytes;
}

struct TReadCase
{
    const char* Name;
    QByteArray Bytes;
    QStringList Lines;
};

} // namespace

TEST(TCustomFileParser, ReadsEncodingsAndLineBreaks)
{
    const QString cyrillic = QStringLiteral("Ключ=Текст");
    // Only one leading byte order mark is consumed, and a second one stays in the text as U+FEFF.
    // A final break adds no empty line, but empty lines inside the text are kept.
    const TReadCase cases[] = {
        {"empty file", "", {}},
        {"LF", "a\nb", {"a", "b"}},
        {"CR", "a\rb", {"a", "b"}},
        {"CR LF", "a\r\nb", {"a", "b"}},
        {"mixed breaks", "a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"LF CR is two breaks", "a\n\rb", {"a", "", "b"}},
        {"trailing break adds no line", "a\r\n", {"a"}},
        {"empty lines stay", "\n\na\n\n", {"", "", "a", ""}},
        {"no mark reads UTF-8", cyrillic.toUtf8(), {cyrillic}},
        {"UTF-8 mark", "\xEF\xBB\xBF" + cyrillic.toUtf8(), {cyrillic}},
        {"UTF-16 LE mark", "\xFF\xFE" + Utf16(cyrillic + "\r\nx", QSysInfo::LittleEndian), {cyrillic, "x"}},
        {"UTF-16 BE mark", "\xFE\xFF" + Utf16(cyrillic + "\rx", QSysInfo::BigEndian), {cyrillic, "x"}},
        {"second mark is text",
         "\xEF\xBB\xBF\xEF\xBB\xBF"
         "a",
         {QString(QChar(0xFEFF)) + "a"}},
    };
    for (const TReadCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ReadLines(c.Bytes), c.Lines);
    }
}

TEST(TCustomFileParser, CreateLocalizationAsksNameThenStringsThenIdentifier)
{
    // An empty read-only device is enough, because the overrides never read it.
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    const TRecordingParser parser(buffer);

    const std::unique_ptr<TLocalization> localization = parser.CreateLocalization();

    // The name is asked first, then the strings, and the identifier last.
    EXPECT_EQ(parser.Calls, QStringList({"DisplayedName", "Strings", "LCID"}));
    EXPECT_EQ(localization->LocaleID(), 1033u);
    EXPECT_EQ(localization->DisplayedName(), "English");
    EXPECT_EQ(localization->GetText("Key"), "Text");
}
