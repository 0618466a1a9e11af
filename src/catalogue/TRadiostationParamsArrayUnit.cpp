/*
 * Builds the parameter lists that the filters count into: country and genre lists read from JSON
 * files and indexed by their encoded ids, a fixed list of three bitrate ranges and a fixed list of
 * four time ranges. Item texts come from the localisation manager, and the Refresh methods rebuild
 * them from its current texts. The file lists are read, sorted by name and then indexed, so a
 * lookup by encoded value returns a position in sorted order. The counting methods only add to
 * counters; zeroing them is left to ResetCounters.
 */
#include "catalogue/TRadiostationParamsArrayUnit.h"

#include <algorithm>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QtDebug>

#include "catalogue/TLumetraDBValueConverterUnit.h"
#include "core/TLumetraPathManagerUnit.h"
#include "localization/LumetraLocalizationUnit.h"

namespace {

QString Text(const char* key)
{
    // Keys are plain byte strings read as Latin-1 before the lookup.
    return LocalizationManager->GetText(QString::fromLatin1(key));
}

struct TBitrateBounds
{
    int Low;
    int High;
};
// Indexed by TBitrateRange, so the order must match that enum; neighbouring ranges share an end,
// so 64 and 128 each lie in two ranges.
constexpr TBitrateBounds KBitrateBounds[] = {{8, 64}, {64, 128}, {128, 320}};

// Indexed by TTimeRange, so the order must match that enum.
const char* const KTimeRangeKeys[] = {"Today_Text", "Yesterday_Text", "ThisWeek_Text", "ThisMonth_Text"};

// The list file's text: a byte-order mark chooses the encoding, UTF-8 otherwise.
QString ReadListFile(const QString& filePath, bool& ok)
{
    QFile file(filePath);
    ok = file.open(QIODevice::ReadOnly);
    if (!ok)
        return {};
    const QByteArray bytes = file.readAll();
    const auto encoding = QStringConverter::encodingForData(bytes);
    QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
    return decoder.decode(bytes);
}

// The decimal identifier of an element: a JSON number or a string holding one.
bool ReadListId(const QJsonValue& value, int& id)
{
    bool ok = false;
    if (value.isString()) {
        // The base is fixed at 10, so "42" gives 42 while a prefixed text such as "0x2A" fails.
        id = value.toString().toInt(&ok, 10);
        return ok;
    }
    // A value that is not a number reads as 0.5, which can never pass the whole-number test; 3.0
    // passes and gives 3, while 3.5 fails.
    const double number = value.toDouble(0.5);
    ok = value.isDouble() && number == static_cast<double>(static_cast<int>(number));
    id = static_cast<int>(number);
    return ok;
}

// One slot for each value that four hexadecimal digits can take, 0 to 65535, so any non-negative
// CodeOf result indexes the table.
constexpr int KCodeCount = 0x10000;

// The value of exactly four upper-case hexadecimal digits; -1 for any other text.
int CodeOf(QStringView text)
{
    // Length is checked first, so "41" or "00041" are rejected before any digit is read.
    if (text.size() != 4)
        return -1;
    int code = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Lower-case letters count as non-digits: "00ff" gives -1 and goes to the map, while
        // "00FF" gives 255.
        const int digit = (u >= u'0' && u <= u'9') ? u - u'0' : (u >= u'A' && u <= u'F') ? u - u'A' + 10 : -1;
        if (digit < 0)
            return -1;
        code = code * 16 + digit;
    }
    return code;
}

// A piece of a bitrates text as a number; a piece that is not a number gives 0.
int BitrateOf(QStringView piece)
{
    // Up to nine digits always fit in an int (999999999 is below 2^31), so they are summed
    // directly; longer or signed pieces go to toInt, where "-5" gives -5 and "12k" or an empty
    // piece gives 0.
    const bool plainDigits = !piece.isEmpty() && piece.size() <= 9 &&
                             std::all_of(piece.begin(), piece.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (plainDigits) {
        int value = 0;
        for (QChar c : piece)
            value = value * 10 + (c.unicode() - u'0');
        return value;
    }
    bool ok = false;
    const int value = piece.toInt(&ok, 10);
    return ok ? value : 0;
}

} // namespace

QString TCustomParamObjectArray::GetTotalItemCaption() const
{
    // A filter variable outside the four cases falls through to an empty caption.
    switch (FFilterVariable) {
    case ftCountry:
        return Text("AllCountries_Text");
    case ftGenre:
        return Text("AllGenres_Text");
    case ftBitrate:
        return Text("AllBitrates_Text");
    case ftTime:
        return Text("AllTimes_Text");
    }
    return {};
}

TEncodedIndexedParamObject::TEncodedIndexedParamObject(const QString& value, const QString& encodedValue)
    : EncodedValue(encodedValue)
{
    // Value belongs to the base class, so it is set in the body rather than in the initialiser
    // list.
    Value = value;
}

// Low and High are copied from the table, so br64to128 gives 64 and 128; counting reads these
// fields, not the table.
TBitrateRangeObject::TBitrateRangeObject(TBitrateRange bitrateRange)
    : BitrateRange(bitrateRange), Low(KBitrateBounds[bitrateRange].Low), High(KBitrateBounds[bitrateRange].High)
{
    RefreshStringValue();
}

void TBitrateRangeObject::RefreshStringValue()
{
    // For br64to128 this gives the From text, 64, the To text and 128, joined by single spaces.
    Value = Text("From_Text") + " " + QString::number(Low) + " " + Text("To_Text") + " " + QString::number(High);
}

TTimeRangeObject::TTimeRangeObject(TTimeRange timeRange) : TimeRange(timeRange)
{
    RefreshStringValue();
}

void TTimeRangeObject::RefreshStringValue()
{
    Value = Text(KTimeRangeKeys[TimeRange]);
}

bool TTimeRangeObject::IsAcceptValue(TDateTime dateTime, const QDate& today) const
{
    const QDate date = DateTimeToQDateTime(dateTime).date();
    switch (TimeRange) {
    case trToday:
        return date == today;
    case trYesterday:
        return date == today.addDays(-1);
    // This week means the same calendar year and ISO week number as today; this month means the
    // same year and month.
    case trThisWeek:
        return date.year() == today.year() && date.weekNumber() == today.weekNumber();
    case trThisMonth:
        return date.year() == today.year() && date.month() == today.month();
    }
    return false;
}

int TEncodedParamObjectArray::IndexOfEncodedValue(QStringView encodedValue) const
{
    const int code = CodeOf(encodedValue);
    // A four-digit code is looked up only in the table, never in the map; before RebuildIndex the
    // table is empty and nothing is found.
    if (code >= 0)
        return FIndexOfCode.empty() ? -1 : FIndexOfCode[static_cast<std::size_t>(code)];
    // Any other text needs a QString copy for the map lookup.
    auto it = FIndexOfEncodedValue.find(encodedValue.toString());
    return it == FIndexOfEncodedValue.end() ? -1 : it->second;
}

QString TEncodedParamObjectArray::DecodeValue(const QString& encodedValue) const
{
    const int index = IndexOfEncodedValue(encodedValue);
    // An unknown encoded value decodes to an empty string.
    return index < 0 ? QString() : Items(index).Value;
}

void TEncodedParamObjectArray::CountEncodedParam(const QString& encodedValue)
{
    const int index = IndexOfEncodedValue(encodedValue);
    // An unknown value is ignored rather than counted.
    if (index >= 0)
        ++Items(index).Counter;
}

void TEncodedParamObjectArray::RebuildIndex()
{
    // All 65536 slots are refilled with -1 and the map is emptied, so no position from the
    // previous items survives.
    FIndexOfCode.assign(KCodeCount, -1);
    FIndexOfEncodedValue.clear();
    for (int i = 0; i < Count(); ++i) {
        const int code = CodeOf(Items(i).EncodedValue);
        // With duplicate encoded values the first position wins: try_emplace keeps an existing
        // key, and a table slot is set only while it is still -1.
        if (code < 0)
            FIndexOfEncodedValue.try_emplace(Items(i).EncodedValue, i);
        else if (FIndexOfCode[static_cast<std::size_t>(code)] < 0)
            FIndexOfCode[static_cast<std::size_t>(code)] = i;
    }
}

TFileListParamObjectArray::TFileListParamObjectArray(TRadiostationParam filterVariable, const QString& filePath)
    : TEncodedParamObjectArray(filterVariable)
{
    bool readable = false;
    const QString text = ReadListFile(filePath, readable);
    QJsonParseError error{};
    // The decoded text goes back to UTF-8 because fromJson takes bytes; an unreadable file gives
    // empty text, which parses to no array.
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (!readable || !document.isArray()) {
        qWarning().noquote() << "The list file" << filePath << "cannot be read as a JSON array; the list stays empty";
        return;
    }
    for (const QJsonValue& element : document.array()) {
        // An element that is not an object becomes an empty object, so it fails the name test and
        // is skipped with a warning.
        const QJsonObject object = element.toObject();
        int id = 0;
        if (!object.value("nm").isString() || !ReadListId(object.value("id"), id)) {
            qWarning().noquote() << "The list file" << filePath << "has an element without a name or a decimal id";
            continue;
        }
        // Every list that is not the country list uses the genre encoding.
        const QString encoded = filterVariable == ftCountry ? TLumetraDBValueConverter::EncodeCountryID(id)
                                                            : TLumetraDBValueConverter::EncodeGenreID(id);
        Append(std::make_unique<TEncodedIndexedParamObject>(object.value("nm").toString(), encoded));
    }
    // QString comparison is by UTF-16 code units, not by locale; stable_sort keeps equal names in
    // file order.
    std::stable_sort(ItemList().begin(), ItemList().end(),
                     [](const auto& a, const auto& b) { return a->Value < b->Value; });
    // The index is built after sorting, so lookups return the sorted positions that the filters
    // compare with their chosen IDs.
    RebuildIndex();
}

TCountriesArray::TCountriesArray() : TCountriesArray(TLumetraPathManager::GetCountryDBFilePath()) {}
TCountriesArray::TCountriesArray(const QString& filePath) : TFileListParamObjectArray(ftCountry, filePath) {}
TGenresArray::TGenresArray() : TGenresArray(TLumetraPathManager::GetGenreDBFilePath()) {}
TGenresArray::TGenresArray(const QString& filePath) : TFileListParamObjectArray(ftGenre, filePath) {}

TBitratesArray::TBitratesArray() : TCountedParamObjectArray(ftBitrate)
{
    // Appended in enum order, so position i holds range i, matching KBitrateBounds and the bit
    // positions the facts use.
    for (TBitrateRange range : {br8to64, br64to128, br128to320})
        Append(std::make_unique<TBitrateRangeObject>(range));
}

void TBitratesArray::RefreshStringValues()
{
    for (int i = 0; i < Count(); ++i)
        Items(i).RefreshStringValue();
}

std::vector<int> TBitratesArray::StringToArray(QStringView bitrates)
{
    std::vector<int> result;
    QStringView rest = bitrates;
    // Worked example: "128  64 " (a double space and a trailing one) gives 128, then an empty
    // piece giving 0, then 64; the trailing space leaves rest empty, so there is no fourth piece.
    while (!rest.isEmpty()) {
        const qsizetype space = rest.indexOf(QLatin1Char(' '));
        const QStringView piece = space < 0 ? rest : rest.left(space);
        result.push_back(BitrateOf(piece));
        rest = space < 0 ? QStringView() : rest.mid(space + 1);
    }
    return result;
}

void TBitratesArray::CountBitratesArray(const std::vector<int>& bitrates)
{
    for (int bitrate : bitrates) {
        for (int i = 0; i < Count(); ++i) {
            // Ranges share their ends and break stops at the first match, so 64 counts in 8 to 64
            // and 128 in 64 to 128; a bitrate outside 8 to 320, such as 0 from an unreadable
            // piece, counts nowhere.
            if (Items(i).Low <= bitrate && bitrate <= Items(i).High) {
                ++Items(i).Counter;
                break;
            }
        }
    }
}

TTimeRangesArray::TTimeRangesArray() : TCountedParamObjectArray(ftTime)
{
    for (TTimeRange range : {trToday, trYesterday, trThisWeek, trThisMonth})
        Append(std::make_unique<TTimeRangeObject>(range));
}

void TTimeRangesArray::RefreshStringValues()
{
    for (int i = 0; i < Count(); ++i)
        Items(i).RefreshStringValue();
}

void TTimeRangesArray::CountDateTime(TDateTime dateTime, const QDate& today)
{
    // The ranges overlap, so one date-time can count several times: a play today adds 1 to today,
    // this week and this month.
    for (int i = 0; i < Count(); ++i)
        if (Items(i).IsAcceptValue(dateTime, today))
            ++Items(i).Counter;
}
