/*
 * Turns a TCatalogue into files on disk in two shapes: the data sets and JSON lists the program
 * ships (WriteShippedData) and the documents a catalogue server delivers (WriteServerDocuments).
 * Both entry points first create the target folder. Each file is then written on its own through
 * QSaveFile or TDataSet::SaveToFile, and any failure is wrapped in an ECatalogueError that names
 * the path. Station, country and genre identifiers in station records pass through the same
 * TLumetraDBValueConverter encoders in both shapes, so their stored forms agree. An exception
 * stops at the failing file and leaves the files written before it in place.
 */
#include "catalogue_generator/TCatalogueFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include "catalogue/TLumetraDBStructureUnit.h"
#include "catalogue/TLumetraDBValueConverterUnit.h"
#include "core/TLumetraPathManagerUnit.h"
#include "platform/dataset/EDataSetError.h"
#include "platform/dataset/TDataSet.h"

namespace {

using TConverter = TLumetraDBValueConverter;

// The program's own names of its files, whatever folder they are written to.
QString FileName(QString (*path)())
{
    // Only the file-name part of the path the manager returns is kept, so the file lands in the
    // chosen folder and not in the folder that path names.
    return QFileInfo(path()).fileName();
}

// Produces the space-separated form that ReadBitrates accepts: {64, 128} gives "64 128", and an
// empty vector gives an empty string.
QString BitratesText(const std::vector<int>& bitrates)
{
    QStringList pieces;
    for (int bitrate : bitrates)
        pieces << QString::number(bitrate);
    return pieces.join(QLatin1Char(' '));
}

void WriteFile(const QString& filePath, const QByteArray& data)
{
    QSaveFile file(filePath);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // open, a short write or a failed commit leaves an existing file untouched. The conditions are
    // chained so that the first failure skips the rest and errorString describes that failure.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw ECatalogueError(QStringLiteral("%1: %2").arg(filePath, file.errorString()).toStdString());
}

void SaveDataSet(const TDataSet& dataSet, const QString& filePath)
{
    // Only the data set's own exception is translated, so callers catch a single error type that
    // carries the path. Other exceptions pass through unchanged.
    try {
        dataSet.SaveToFile(filePath);
    } catch (const EDataSetError& error) {
        throw ECatalogueError(QStringLiteral("%1: %2").arg(filePath, error.Message()).toStdString());
    }
}

void WriteEmptyDataSet(const TFieldDefs& defs, const QString& filePath)
{
    TDataSet dataSet;
    dataSet.FieldDefs() = defs;
    // No record is appended, so the saved file holds only the field structure given by defs.
    dataSet.CreateDataSet();
    SaveDataSet(dataSet, filePath);
}

void WriteStations(const std::vector<TCatalogueStation>& stations, const QString& filePath)
{
    TDataSet dataSet;
    dataSet.FieldDefs() = StationsDBFieldDefs();
    dataSet.CreateDataSet();
    // The field references are looked up once, and each loop pass fills them between Append and
    // Post, so records follow the order of the stations vector.
    TField& id = dataSet.FieldByName(u"ID");
    TField& title = dataSet.FieldByName(u"Title");
    TField& country = dataSet.FieldByName(u"Country");
    TField& genre = dataSet.FieldByName(u"Genre");
    TField& bitrates = dataSet.FieldByName(u"Bitrates");
    for (const TCatalogueStation& station : stations) {
        dataSet.Append();
        // These are the same encoders StationsDocument uses, so stations.db and convert.json carry
        // identical stored identifiers.
        id.SetAsString(TConverter::EncodeID(station.Id));
        title.SetAsString(station.Title);
        country.SetAsString(TConverter::EncodeCountryID(station.Country));
        genre.SetAsString(TConverter::EncodeGenreID(station.Genre));
        bitrates.SetAsString(BitratesText(station.Bitrates));
        dataSet.Post();
    }
    SaveDataSet(dataSet, filePath);
}

// A country or genre list as the catalogue server sends it and the program stores it.
QByteArray ListDocument(const std::vector<TCatalogueEntry>& entries)
{
    QJsonArray array;
    for (const TCatalogueEntry& entry : entries)
        array.append(QJsonObject{{QStringLiteral("nm"), entry.Name}, {QStringLiteral("id"), entry.Id}});
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

QByteArray StationsDocument(const std::vector<TCatalogueStation>& stations)
{
    QByteArray document;
    for (const TCatalogueStation& station : stations) {
        // QJsonObject keeps its keys sorted, so each serialized line lists btr, cntr, gnr, id, nm
        // whatever order is written here.
        const QJsonObject line{
            {QStringLiteral("id"), TConverter::EncodeID(station.Id)},
            {QStringLiteral("btr"), BitratesText(station.Bitrates)},
            {QStringLiteral("cntr"), TConverter::EncodeCountryID(station.Country)},
            {QStringLiteral("gnr"), TConverter::EncodeGenreID(station.Genre)},
            {QStringLiteral("nm"), station.Title},
        };
        // Every object is followed by '\n', including the last one, and an empty station list
        // yields an empty document.
        document += QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    }
    return document;
}

QDir MakeFolder(const QString& folderPath)
{
    // mkpath also returns true for a folder that already exists, so writing into an existing
    // folder works and replaces files there.
    if (!QDir().mkpath(folderPath))
        throw ECatalogueError(QStringLiteral("%1: cannot create the folder").arg(folderPath).toStdString());
    return QDir(folderPath);
}

} // namespace

void WriteShippedData(const TCatalogue& catalogue, const QString& folderPath)
{
    using P = TLumetraPathManager;
    const QDir folder = MakeFolder(folderPath);
    // The stations data set is written first, then the two JSON lists, then the three empty
    // templates built from the program's own field definitions.
    WriteStations(catalogue.Stations, folder.filePath(FileName(&P::GetStationsDBFilePath)));
    WriteFile(folder.filePath(FileName(&P::GetCountryDBFilePath)), ListDocument(catalogue.Countries));
    WriteFile(folder.filePath(FileName(&P::GetGenreDBFilePath)), ListDocument(catalogue.Genres));
    WriteEmptyDataSet(FavouritesDBFieldDefs(), folder.filePath(FileName(&P::GetEmptyFavouritesDBFilePath)));
    WriteEmptyDataSet(HistoryDBFieldDefs(), folder.filePath(FileName(&P::GetEmptyHistoryDBFilePath)));
    WriteEmptyDataSet(UserStationsDBFieldDefs(),
                      folder.filePath(FileName(&P::GetEmptyUserStationsDBFilePath)));
}

void WriteServerDocuments(const TCatalogue& catalogue, const QString& folderPath)
{
    const QDir folder = MakeFolder(folderPath);
    // The server-side names are fixed here and do not come from the path manager.
    WriteFile(folder.filePath(QStringLiteral("convert.json")), StationsDocument(catalogue.Stations));
    WriteFile(folder.filePath(QStringLiteral("country.json")), ListDocument(catalogue.Countries));
    WriteFile(folder.filePath(QStringLiteral("genre.json")), ListDocument(catalogue.Genres));
}
