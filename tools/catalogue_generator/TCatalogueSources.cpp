/*
 * Parses three tab-separated text files into a TCatalogue and stops at the first bad line with an
 * ECatalogueError giving the file and line number. ForEachLine reads and decodes a file, skips
 * blank and comment lines, checks the field count and passes each line to a callback. ReadId,
 * ReadText and ReadBitrates each check one field and throw through TSourceLine::Fail. Countries
 * and genres have to be read before stations, because every station's country and genre is checked
 * against the identifiers already read. Title and bitrate lengths are bounded by the field sizes
 * of the stations data set.
 */
#include "catalogue_generator/TCatalogueSources.h"

#include <functional>
#include <unordered_set>

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include "catalogue/TLumetraDBStructureUnit.h"
#include "catalogue/TLumetraDBValueConverterUnit.h"

namespace {

// Both bounds are inclusive: station identifiers run from 0 to 299999, and country and genre
// identifiers from 0 to 65535.
constexpr std::int32_t KMaxStationId = 299999;
constexpr std::int32_t KMaxListId = 0xFFFF;

// One line of a source file, split at tabs, with what an error message needs to point at it.
struct TSourceLine
{
    QString FilePath;
    int Number = 0;
    QStringList Fields;

    // Because Fail is [[noreturn]], callers can go on using a checked value after a failing test
    // without an else branch. Messages take the form "path:line: message".
    [[noreturn]] void Fail(const QString& message) const
    {
        throw ECatalogueError(
            QStringLiteral("%1:%2: %3").arg(FilePath).arg(Number).arg(message).toStdString());
    }
};

void ForEachLine(const QString& filePath, int fieldCount,
                 const std::function<void(const TSourceLine&)>& handle)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw ECatalogueError(QStringLiteral("%1: %2").arg(filePath, file.errorString()).toStdString());
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The whole file is decoded in one step, and a malformed UTF-8 sequence anywhere rejects the
    // whole file.
    const QString text = decoder(file.readAll());
    if (decoder.hasError())
        throw ECatalogueError(QStringLiteral("%1: not valid UTF-8").arg(filePath).toStdString());
    // Splitting on '\n' and then dropping a trailing '\r' accepts both LF and CRLF files. A final
    // newline produces an empty last piece, which the blank-line check skips.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Only a truly empty line is skipped. A line of spaces goes on to the field-count check,
        // and "#" counts only in the first column.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // The number is i + 1 and includes skipped lines, so it matches the line number an editor
        // shows.
        const TSourceLine source{filePath, i + 1, line.split(QLatin1Char('\t'))};
        // The count must match exactly, so a tab inside a name or a trailing tab adds a field and
        // fails the line.
        if (source.Fields.size() != fieldCount)
            source.Fail(QStringLiteral("expected %1 tab-separated fields, found %2")
                            .arg(fieldCount)
                            .arg(source.Fields.size()));
        handle(source);
    }
}

std::int32_t ReadId(const TSourceLine& line, int field, std::int32_t maxId)
{
    bool ok = false;
    // With base 10, "-1" parses but then fails the range check, and "70000" in a list file fails
    // against 65535.
    const int id = line.Fields[field].toInt(&ok, 10);
    if (!ok || id < 0 || id > maxId)
        line.Fail(QStringLiteral("\"%1\" is not an identifier in 0..%2").arg(line.Fields[field]).arg(maxId));
    return id;
}

QString ReadText(const TSourceLine& line, int field, int maxLength)
{
    const QString& text = line.Fields[field];
    // Whitespace-only text is rejected, but the untrimmed text is returned, so surrounding spaces
    // are kept. A maxLength of 0 means no limit, and length is counted in UTF-16 units.
    if (text.trimmed().isEmpty())
        line.Fail(QStringLiteral("empty text"));
    if (maxLength > 0 && text.size() > maxLength)
        line.Fail(QStringLiteral("text longer than %1 characters").arg(maxLength));
    return text;
}

std::vector<int> ReadBitrates(const TSourceLine& line, int field)
{
    std::vector<int> bitrates;
    // Empty parts are not dropped, so a double space, a leading or trailing space, or an empty
    // field gives an empty piece that toInt rejects. For example, "64  128" fails.
    for (const QString& piece : line.Fields[field].split(QLatin1Char(' '))) {
        bool ok = false;
        const int bitrate = piece.toInt(&ok, 10);
        if (!ok || bitrate <= 0)
            line.Fail(QStringLiteral("bad bitrate list \"%1\"").arg(line.Fields[field]));
        bitrates.push_back(bitrate);
    }
    return bitrates;
}

int FieldSize(const TFieldDefs& defs, const char* name)
{
    // The IndexOf result is used directly as an index, so this assumes the named field exists in
    // defs.
    return defs[defs.IndexOf(QString::fromLatin1(name))].Size;
}

// Reads countries.txt or genres.txt. An identifier whose stored form is "FFFF" would read back as -1.
std::vector<TCatalogueEntry> ReadList(const QString& filePath, QString (*encode)(std::int32_t))
{
    std::vector<TCatalogueEntry> entries;
    std::unordered_set<std::int32_t> ids;
    ForEachLine(filePath, 2, [&](const TSourceLine& line) {
        const std::int32_t id = ReadId(line, 0, KMaxListId);
        // The test runs on the encoded form, because that form decides whether a value reads back
        // as "none". Which number encodes to it depends on the encoder passed in, which is why
        // each identifier is checked.
        if (encode(id) == QLatin1String("FFFF"))
            line.Fail(QStringLiteral("identifier %1 is stored as FFFF, which means none").arg(id));
        // insert returns false for an identifier already seen, so the second occurrence is the
        // line reported.
        if (!ids.insert(id).second)
            line.Fail(QStringLiteral("identifier %1 given twice").arg(id));
        entries.push_back({id, ReadText(line, 1, 0)});
    });
    return entries;
}

std::unordered_set<std::int32_t> IdsOf(const std::vector<TCatalogueEntry>& entries)
{
    std::unordered_set<std::int32_t> ids;
    for (const TCatalogueEntry& entry : entries)
        ids.insert(entry.Id);
    return ids;
}

std::vector<TCatalogueStation> ReadStations(const QString& filePath, const TCatalogue& lists)
{
    const TFieldDefs defs = StationsDBFieldDefs();
    // A size of 0 or less turns off the corresponding length check.
    const int titleSize = FieldSize(defs, "Title");
    const int bitratesSize = FieldSize(defs, "Bitrates");
    const std::unordered_set<std::int32_t> countries = IdsOf(lists.Countries);
    const std::unordered_set<std::int32_t> genres = IdsOf(lists.Genres);
    std::vector<TCatalogueStation> stations;
    std::unordered_set<std::int32_t> ids;
    // Checks run in this order: identifier range and duplicate, title, country, genre, bitrate
    // text length, bitrate values. The first failing check names the line.
    ForEachLine(filePath, 5, [&](const TSourceLine& line) {
        TCatalogueStation station;
        station.Id = ReadId(line, 0, KMaxStationId);
        if (!ids.insert(station.Id).second)
            line.Fail(QStringLiteral("station identifier %1 given twice").arg(station.Id));
        station.Title = ReadText(line, 1, titleSize);
        station.Country = ReadId(line, 2, KMaxListId);
        if (!countries.contains(station.Country))
            line.Fail(QStringLiteral("country %1 is not in countries.txt").arg(station.Country));
        station.Genre = ReadId(line, 3, KMaxListId);
        if (!genres.contains(station.Genre))
            line.Fail(QStringLiteral("genre %1 is not in genres.txt").arg(station.Genre));
        // The length is measured on the raw field text, before the numbers are parsed.
        if (bitratesSize > 0 && line.Fields[4].size() > bitratesSize)
            line.Fail(QStringLiteral("bitrate list longer than %1 characters").arg(bitratesSize));
        station.Bitrates = ReadBitrates(line, 4);
        stations.push_back(std::move(station));
    });
    return stations;
}

} // namespace

TCatalogue ReadCatalogueSources(const QString& folderPath)
{
    const QDir folder(folderPath);
    TCatalogue catalogue;
    catalogue.Countries = ReadList(folder.filePath(QStringLiteral("countries.txt")),
                                   &TLumetraDBValueConverter::EncodeCountryID);
    catalogue.Genres =
        ReadList(folder.filePath(QStringLiteral("genres.txt")), &TLumetraDBValueConverter::EncodeGenreID);
    // Countries and genres are stored in the catalogue before this call because ReadStations takes
    // its reference lists from it. If they were stored afterwards, every station would fail the
    // country check.
    catalogue.Stations = ReadStations(folder.filePath(QStringLiteral("stations.txt")), catalogue);
    return catalogue;
}
