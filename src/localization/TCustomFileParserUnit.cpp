/*
 * Turns a stream into lines. The whole content is read, decoded according to its byte-order mark
 * and split at line ends, and the parsers built on it then work only on those lines.
 */
#include "localization/TCustomFileParserUnit.h"

#include <QByteArray>
#include <QIODevice>
#include <QStringDecoder>

namespace {

struct TByteOrderMark
{
    QByteArrayView Bytes;
    QStringConverter::Encoding Encoding;
};

// Checked in order: the first mark the content starts with is stripped and chooses the decoder.
constexpr TByteOrderMark ByteOrderMarks[] = {
    {"\xEF\xBB\xBF", QStringConverter::Utf8},
    {"\xFF\xFE", QStringConverter::Utf16LE},
    {"\xFE\xFF", QStringConverter::Utf16BE},
};

QString DecodeText(const QByteArray& bytes)
{
    QByteArrayView content(bytes);
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    for (const TByteOrderMark& mark : ByteOrderMarks) {
        if (content.startsWith(mark.Bytes)) {
            content = content.sliced(mark.Bytes.size());
            encoding = mark.Encoding;
            break;
        }
    }
    // The mark is gone already; a second one belongs to the text.
    QStringDecoder decoder(encoding, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(content);
}

QStringList SplitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        // Example: "a\r\n\nb" yields "a", "" and "b", because a CR LF pair counts as one break.
        lines.append(text.sliced(start, i - start));
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // A text ending in a break adds no empty last line, and an empty text gives no lines at all.
    if (start < text.size())
        lines.append(text.sliced(start));
    return lines;
}

} // namespace

TCustomFileParser::TCustomFileParser(QIODevice& stream)
    : FFileStrings(SplitLines(DecodeText(stream.readAll())))
{}

std::unique_ptr<TLocalization> TCustomFileParser::CreateLocalization() const
{
    // The order of these calls decides which missing entry is reported first.
    const QString displayedName = GetDisplayedName();
    const TLocalizationStringArray strings = GetStrings();
    const std::uint32_t localeID = GetLCID();
    return std::make_unique<TLocalization>(localeID, displayedName, strings);
}
