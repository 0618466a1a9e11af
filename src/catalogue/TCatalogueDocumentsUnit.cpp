/*
 * Checks the catalogue server's stations document and its country and genre lists. Load reads the
 * stations file once and splits it into line views kept next to the bytes. Station parses one
 * line, checks each key in the order of KStationKeys and records each decoded identifier, so lines
 * read in order from the first are checked against every earlier line for repeats.
 * CheckListDocument decodes a list, parses it as a JSON array and checks each element, stopping at
 * the first bad one.
 */
#include "catalogue/TCatalogueDocumentsUnit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringDecoder>

#include "catalogue/TLumetraDBValueConverterUnit.h"

namespace {

// The largest value accepted for a station value given as a number; a double holds every whole
// number up to it exactly.
constexpr double KMaxNumber = 2147483647.0;

bool IsHexText(const QString& text, int digits)
{
    return text.size() == digits && std::all_of(text.begin(), text.end(), [](QChar c) {
               return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
           });
}

bool IsDecimalText(const QString& text)
{
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A JSON number that is a whole number from 0 to max, written in decimal.
std::optional<QString> WholeNumberText(const QJsonValue& value, double max)
{
    const double number = value.toDouble();
    // Rejects NaN, infinities, negatives, values above max and fractions: 12.0 gives "12", while
    // 12.5 and -1 give nothing.
    if (!std::isfinite(number) || number < 0 || number > max || number != std::floor(number))
        return std::nullopt;
    return QString::number(static_cast<qint64>(number));
}

// The text of a value that is a string or a whole number.
std::optional<QString> ValueText(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return WholeNumberText(value, KMaxNumber);
    return std::nullopt;
}

struct TStationKey
{
    const char* Key;
    QString TStationRecord::*Field;
    int HexDigits; // the exact number of hexadecimal digits required, 0 for any text
};

// The keys are checked in this order, so the reason names the first bad key of this list, whatever
// order the line writes them in.
constexpr std::array<TStationKey, 5> KStationKeys = {{
    {"id", &TStationRecord::ID, 6},
    {"btr", &TStationRecord::Bitrates, 0},
    {"cntr", &TStationRecord::Country, 4},
    {"gnr", &TStationRecord::Genre, 4},
    {"nm", &TStationRecord::Title, 0},
}};

std::optional<TStationRecord> ParseStationLine(QByteArrayView line, QString& reason)
{
    if (line.size() > TStationsDocument::KMaxLineBytes) {
        reason = QStringLiteral("longer than %1 bytes").arg(TStationsDocument::KMaxLineBytes);
        return std::nullopt;
    }
    QJsonParseError error;
    // The size limit above bounds the copy that toByteArray makes for fromJson.
    const QJsonDocument document = QJsonDocument::fromJson(line.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        reason = QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    TStationRecord station;
    for (const TStationKey& key : KStationKeys) {
        const std::optional<QString> text = ValueText(object.value(QLatin1String(key.Key)));
        if (!text) {
            reason = QStringLiteral("\"%1\" is missing or not a text or a whole number")
                         .arg(QLatin1String(key.Key));
            return std::nullopt;
        }
        // HexDigits 0 skips the hexadecimal check, so "btr" and "nm" take any text, and a number
        // is taken as its decimal text.
        if (key.HexDigits && !IsHexText(*text, key.HexDigits)) {
            reason = QStringLiteral("\"%1\" is not %2 hexadecimal digits")
                         .arg(QLatin1String(key.Key))
                         .arg(key.HexDigits);
            return std::nullopt;
        }
        station.*key.Field = *text;
    }
    return station;
}

// The document's lines without their line ends (LF or CR LF); a leading UTF-8 byte-order mark is
// skipped, and a final line end does not start another line.
std::vector<QByteArrayView> SplitLines(const QByteArray& content)
{
    QByteArrayView rest(content);
    if (rest.startsWith("\xEF\xBB\xBF"))
        rest = rest.sliced(3);
    std::vector<QByteArrayView> lines;
    while (!rest.isEmpty()) {
        const qsizetype end = rest.indexOf('\n');
        // For example, "a\r\nb\n" gives "a" and "b"; the final LF leaves rest empty, so no empty
        // third line is added, while "a\n\nb" keeps its empty middle line.
        QByteArrayView line = end < 0 ? rest : rest.first(end);
        rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        lines.push_back(line);
    }
    return lines;
}

// The list's text as the program reads the file, or nothing when it is not valid in its encoding.
std::optional<QByteArray> ListDocumentAsUtf8(const QByteArray& content)
{
    // The encoding comes from a leading byte-order mark, UTF-8 otherwise; hasError then catches
    // any byte sequence that is invalid in that encoding.
    QStringDecoder decoder(QStringConverter::encodingForData(content).value_or(QStringConverter::Utf8));
    const QString text = decoder.decode(content);
    if (decoder.hasError())
        return std::nullopt;
    return text.toUtf8();
}

// The identifier of a list element, or nothing when it is not a usable one.
std::optional<int> ListId(const QJsonValue& value, TRadiostationParam filterVariable)
{
    std::optional<QString> text;
    // A string passes with up to five decimal digits, "00042" included; a number must be whole and
    // from 0 to 65535.
    if (value.isString() && IsDecimalText(value.toString()) && value.toString().size() <= 5)
        text = value.toString();
    else if (value.isDouble())
        text = WholeNumberText(value, 65535);
    if (!text)
        return std::nullopt;
    const int id = text->toInt();
    using C = TLumetraDBValueConverter;
    const QString encoded = filterVariable == ftCountry ? C::EncodeCountryID(id) : C::EncodeGenreID(id);
    const int decoded = filterVariable == ftCountry ? C::DecodeCountryID(encoded) : C::DecodeGenreID(encoded);
    // The round trip rejects any identifier that the converter cannot store as four hexadecimal
    // digits and read back unchanged.
    if (encoded.size() != 4 || decoded != id)
        return std::nullopt;
    return id;
}

} // namespace

bool TStationsDocument::Load(const QString& path, std::int64_t maxBytes, QString& reason)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        reason = QStringLiteral("cannot be read: ") + file.errorString();
        return false;
    }
    // The size is checked before readAll, so an oversized file is not read into memory.
    if (file.size() > maxBytes) {
        reason = QStringLiteral("larger than %1 bytes").arg(maxBytes);
        return false;
    }
    FContent = file.readAll();
    // FLines point into FContent and stay valid only while FContent is unchanged; clearing
    // FLineOfStation makes a second Load start its repeat check afresh.
    FLines = SplitLines(FContent);
    FLineOfStation.clear();
    if (FLines.empty()) {
        reason = QStringLiteral("empty");
        return false;
    }
    if (FLines.size() > static_cast<std::size_t>(KMaxStations)) {
        reason = QStringLiteral("more than %1 stations").arg(KMaxStations);
        return false;
    }
    return true;
}

std::optional<TStationRecord> TStationsDocument::Station(int index, QString& reason)
{
    // index is not checked here; it must be from 0 to Count() - 1.
    std::optional<TStationRecord> station = ParseStationLine(FLines[static_cast<std::size_t>(index)], reason);
    if (station) {
        const auto [first, isNew] =
            FLineOfStation.try_emplace(TLumetraDBValueConverter::DecodeID(station->ID), index);
        if (!isNew) {
            reason =
                QStringLiteral("the identifier %1 repeats line %2").arg(station->ID).arg(first->second + 1);
            station.reset();
        }
    }
    // The one-based line prefix is added to every reason, both those from ParseStationLine and the
    // repeat.
    if (!station)
        reason = QStringLiteral("line %1: ").arg(index + 1) + reason;
    return station;
}

bool CheckListDocument(const QByteArray& content, TRadiostationParam filterVariable, QString& reason)
{
    const std::optional<QByteArray> utf8 = ListDocumentAsUtf8(content);
    QJsonParseError error{};
    // An undecodable document and a JSON syntax error end with the same reason.
    const QJsonDocument document = utf8 ? QJsonDocument::fromJson(*utf8, &error) : QJsonDocument();
    if (!utf8 || error.error != QJsonParseError::NoError || !document.isArray()) {
        reason = QStringLiteral("not a JSON array");
        return false;
    }
    const QJsonArray array = document.array();
    if (array.isEmpty()) {
        reason = QStringLiteral("an empty list");
        return false;
    }
    std::unordered_map<int, qsizetype> elementOfId;
    for (qsizetype i = 0; i < array.size(); ++i) {
        // toObject gives an empty object for a non-object element, so the "id" lookup still runs
        // before the isObject test refuses the element.
        const QJsonObject object = array.at(i).toObject();
        const std::optional<int> id = ListId(object.value(QLatin1String("id")), filterVariable);
        if (!array.at(i).isObject() || !object.value(QLatin1String("nm")).isString())
            reason = QStringLiteral("not an object with a text \"nm\"");
        else if (!id)
            reason = QStringLiteral("\"id\" is not a whole number from 0 to 65535 that can be stored");
        else if (const auto [first, isNew] = elementOfId.try_emplace(*id, i); !isNew)
            reason = QStringLiteral("the identifier %1 repeats element %2").arg(*id).arg(first->second + 1);
        else
            continue;
        reason = QStringLiteral("element %1: ").arg(i + 1) + reason;
        return false;
    }
    return true;
}
