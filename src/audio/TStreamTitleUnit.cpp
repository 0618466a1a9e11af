/*
 * Turns the raw tag text that the audio engine reports into titles. Text that is valid UTF-8 is
 * kept as it is; anything else is read byte by byte as windows-1251 and re-encoded as UTF-8. Tag
 * blocks are split at NUL bytes into items, and FindTagValue picks a named value from them.
 * ReadTrackTitle tries the ICY metadata, then Ogg comments, then WMA metadata, and
 * ReadStationTitle tries the ICY or HTTP headers before the WMA tags. In each, the first kind that
 * the engine returns decides the result, even when its value is empty.
 */
#include "audio/TStreamTitleUnit.h"

#include <array>

#include <QStringDecoder>

#include "platform/audioengine/TAudioEngine.h"

namespace {

// windows-1251 0x80..0xFF; 0x98 is unassigned.
constexpr std::array<char16_t, 128> KWindows1251{
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, 0x0410,
    0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D,
    0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A,
    0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444,
    0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};

bool IsValidUtf8(const QByteArray& Text)
{
    // Decodes the whole text only to learn whether any byte was invalid; empty text counts as
    // valid.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    [[maybe_unused]] const QString decoded = decoder.decode(Text);
    return !decoder.hasError();
}

bool IsContinuationByte(const QByteArray& Text, qsizetype Position)
{
    return Position >= 0 && Position < Text.size() && (static_cast<uchar>(Text[Position]) & 0xC0) == 0x80;
}

// The start of the UTF-8 character in which the byte at Position stands.
qsizetype CharacterStart(const QByteArray& Text, qsizetype Position)
{
    while (IsContinuationByte(Text, Position))
        --Position;
    return Position;
}

// The start of the UTF-8 character after the one that starts at Position.
qsizetype NextCharacter(const QByteArray& Text, qsizetype Position)
{
    // Moves at least one byte, then past any continuation bytes, so a multi-byte character after
    // "=" is skipped whole.
    do
        ++Position;
    while (IsContinuationByte(Text, Position));
    return Position;
}

} // namespace

QByteArray DecodeStreamText(const QByteArray& Text)
{
    if (IsValidUtf8(Text))
        return Text;
    QString decoded;
    decoded.reserve(Text.size());
    for (const char c : Text) {
        const auto byte = static_cast<unsigned char>(c);
        decoded.append(byte < 0x80 ? QChar(byte) : QChar(KWindows1251[byte - 0x80]));
    }
    return decoded.toUtf8();
}

QList<QByteArray> SplitTagItems(const QByteArray& Block)
{
    QList<QByteArray> items;
    for (const QByteArray& item : Block.split('\0')) {
        // A double NUL ends the block: items after the first empty piece are dropped, and a block
        // that starts with NUL yields none.
        if (item.isEmpty())
            break;
        items.append(DecodeStreamText(item));
    }
    return items;
}

QByteArray GetMetaTitle(const QByteArray& MetaText)
{
    const QByteArray text = DecodeStreamText(MetaText);
    const qsizetype marker = text.indexOf("StreamTitle=");
    // Text without the marker is returned whole, decoded.
    if (marker < 0)
        return text;
    // The title starts after the character that follows "=" (the quote) and ends before "';" or else
    // before the character in front of the first ";": whole UTF-8 characters, never parts of one.
    const qsizetype start = NextCharacter(text, marker + 12);
    qsizetype end = text.indexOf("';", start);
    if (end < 0)
        end = CharacterStart(text, text.indexOf(';') - 1);
    return end > start ? text.mid(start, end - start).trimmed() : QByteArray();
}

QByteArray GetOggTitle(const QList<QByteArray>& Comments)
{
    const std::optional<QByteArray> artist = FindTagValue(Comments, "ARTIST", '=');
    const std::optional<QByteArray> title = FindTagValue(Comments, "TITLE", '=');
    if (!artist || !title)
        return {};
    QByteArray result = *artist + " - " + *title;
    // Drops one space left by an empty title: ARTIST=X with an empty TITLE gives "X -".
    if (result.endsWith(' '))
        result.chop(1);
    return result;
}

std::optional<QByteArray> FindTagValue(const QList<QByteArray>& Items, const QByteArray& Name, char Separator)
{
    for (const QByteArray& item : Items) {
        const qsizetype separator = item.indexOf(Separator);
        // Names are matched case-insensitively against the part before the first separator; the
        // first matching item wins, and an empty value is still returned, unlike a missing one.
        if (separator >= 0 && item.left(separator).compare(Name, Qt::CaseInsensitive) == 0) {
            QByteArray value = item.mid(separator + 1);
            // Leading spaces are removed, as in "icy-name: Name"; trailing ones stay.
            while (value.startsWith(' '))
                value.remove(0, 1);
            return value;
        }
    }
    return std::nullopt;
}

QByteArray ReadTrackTitle(const TAudioEngine& Engine, TAudioHandle Channel)
{
    if (const std::optional<QByteArray> meta = Engine.GetTags(Channel, TTagKind::Meta))
        return GetMetaTitle(*meta);
    if (const std::optional<QByteArray> ogg = Engine.GetTags(Channel, TTagKind::Ogg))
        return GetOggTitle(SplitTagItems(*ogg));
    if (const std::optional<QByteArray> wma = Engine.GetTags(Channel, TTagKind::WmaMeta))
        return FindTagValue(SplitTagItems(*wma), "CAPTION", '=').value_or(QByteArray());
    return {};
}

QString ReadStationTitle(const TAudioEngine& Engine, TAudioHandle Channel)
{
    std::optional<QByteArray> headers = Engine.GetTags(Channel, TTagKind::Icy);
    if (!headers)
        headers = Engine.GetTags(Channel, TTagKind::Http);
    // When ICY or HTTP headers exist but lack icy-name, the result is empty and the WMA tags are
    // not tried.
    if (headers)
        return QString::fromUtf8(
            FindTagValue(SplitTagItems(*headers), "icy-name", ':').value_or(QByteArray()));
    if (const std::optional<QByteArray> wma = Engine.GetTags(Channel, TTagKind::Wma))
        return QString::fromUtf8(FindTagValue(SplitTagItems(*wma), "title", '=').value_or(QByteArray()));
    return {};
}
