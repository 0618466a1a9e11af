/*
 * Implements the catalogue fixture. Each writer builds a fresh dataset or JSON list and saves it
 * at the path the path manager gives inside the scoped user environment, storing station, country
 * and genre identifiers in encoded form. WriteDefaultFiles fills every file with the default
 * catalogue and empty user lists, and OpenDataBases loads what is on disk, so files must be
 * written before opening. SetUp and TearDown create and release the localization manager and the
 * databases around each test.
 */
#include "TCatalogueFixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "catalogue/TLumetraDBStructureUnit.h"
#include "catalogue/TLumetraDBValueConverterUnit.h"
#include "core/TLumetraPathManagerUnit.h"
#include "localization/LumetraLocalizationUnit.h"

using TConverter = TLumetraDBValueConverter;

namespace {

// The user data folder is created before saving, so the save has a folder to write into.
void SaveNew(const TFieldDefs& defs, const QString& path, const std::function<void(TDataSet&)>& fill)
{
    TDataSet dataSet;
    dataSet.FieldDefs() = defs;
    dataSet.CreateDataSet();
    fill(dataSet);
    QDir().mkpath(TLumetraPathManager::GetUserDataFolderPath());
    dataSet.SaveToFile(path);
}

void SetStationFields(TDataSet& dataSet, int id, const QString& title, int country, int genre)
{
    dataSet.FieldByName(u"ID").SetAsString(TConverter::EncodeID(id));
    dataSet.FieldByName(u"Title").SetAsString(title);
    dataSet.FieldByName(u"Country").SetAsString(TConverter::EncodeCountryID(country));
    dataSet.FieldByName(u"Genre").SetAsString(TConverter::EncodeGenreID(genre));
}

} // namespace

void TCatalogueFixture::SetUp()
{
    LocalizationManager = std::make_unique<TLumetraLocalizationManager>(FEnvironment.Root() + "/no-languages");
    LocalizationManager->SetActiveLCID(0);
}

void TCatalogueFixture::TearDown()
{
    // The databases are released before the localization manager, the reverse of the order in
    // which a test sets them up.
    FDataBases.reset();
    LocalizationManager.reset();
}

void TCatalogueFixture::WriteList(const QString& filePath, const std::vector<std::pair<int, QString>>& items)
{
    QJsonArray array;
    // Each pair becomes an object with the name under "nm" and the number under "id", kept in the
    // given order.
    for (const auto& [id, name] : items)
        array.append(QJsonObject{{"nm", name}, {"id", id}});
    QDir().mkpath(QFileInfo(filePath).path());
    QFile file(filePath);
    // ASSERT_TRUE in a void helper only returns from this function on failure; the calling test
    // keeps running.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(array).toJson());
}

void TCatalogueFixture::WriteCatalogue(const std::vector<TStation>& stations)
{
    SaveNew(StationsDBFieldDefs(), TLumetraPathManager::GetStationsDBFilePath(), [&](TDataSet& dataSet) {
        for (const TStation& station : stations) {
            dataSet.Append();
            SetStationFields(dataSet, station.Id, station.Title, station.Country, station.Genre);
            // Only the catalogue stores bitrates; favourites and history take id, title, country
            // and genre alone.
            dataSet.FieldByName(u"Bitrates").SetAsString(station.Bitrates);
            dataSet.Post();
        }
    });
}

void TCatalogueFixture::WriteFavourites(const std::vector<TStation>& stations)
{
    SaveNew(FavouritesDBFieldDefs(), TLumetraPathManager::GetFavouritesDBFilePath(), [&](TDataSet& dataSet) {
        for (const TStation& station : stations) {
            dataSet.Append();
            SetStationFields(dataSet, station.Id, station.Title, station.Country, station.Genre);
            dataSet.Post();
        }
    });
}

void TCatalogueFixture::WriteHistory(const std::vector<std::pair<TStation, TDateTime>>& plays)
{
    SaveNew(HistoryDBFieldDefs(), TLumetraPathManager::GetHistoryDBFilePath(), [&](TDataSet& dataSet) {
        for (const auto& [station, played] : plays) {
            dataSet.Append();
            SetStationFields(dataSet, station.Id, station.Title, station.Country, station.Genre);
            // History adds the play time to each station's fields.
            dataSet.FieldByName(u"LastPlayDateTime").SetAsDateTime(played);
            dataSet.Post();
        }
    });
}

void TCatalogueFixture::WriteUserStations(const std::vector<std::pair<QString, QString>>& stations)
{
    SaveNew(UserStationsDBFieldDefs(), TLumetraPathManager::GetUserStationsDBFilePath(), [&](TDataSet& dataSet) {
        // User stations carry only a title and a stream URL, with no identifier.
        for (const auto& [title, url] : stations) {
            dataSet.Append();
            dataSet.FieldByName(u"Title").SetAsString(title);
            dataSet.FieldByName(u"StreamURL").SetAsString(url);
            dataSet.Post();
        }
    });
}

// Built once and shared by every test. Station 106 has country 99, which the default country list
// lacks, and stations 103 and 104 have Cyrillic titles.
const std::vector<TCatalogueFixture::TStation>& TCatalogueFixture::DefaultStations()
{
    // Countries: 1 Germany, 2 France, 3 Россия; genres: 10 Rock, 20 Jazz, 30 Pop.
    static const std::vector<TStation> stations{
        {100, "Rock Antenne", 1, 10, "64 128"},
        {101, "Classic Rock FM", 2, 10, "128"},
        {102, "Jazz Lounge", 2, 20, "32 64"},
        {103, QString::fromUtf8("Русское Радио"), 3, 30, "128 192"},
        {104, QString::fromUtf8("Рок-Волна"), 3, 10, "320"},
        {105, "Pop Hits", 1, 30, "96"},
        {106, "Unlisted Country", 99, 20, "64"},
    };
    return stations;
}

void TCatalogueFixture::WriteDefaultFiles()
{
    // These ids match DefaultStations, so every station finds its genre and all but 106 find their
    // country.
    WriteList(TLumetraPathManager::GetCountryDBFilePath(), {{1, "Germany"}, {2, "France"}, {3, QString::fromUtf8("Россия")}});
    WriteList(TLumetraPathManager::GetGenreDBFilePath(), {{10, "Rock"}, {20, "Jazz"}, {30, "Pop"}});
    WriteCatalogue(DefaultStations());
    WriteFavourites({});
    WriteHistory({});
    WriteUserStations({});
}

void TCatalogueFixture::OpenDataBases()
{
    // A new TLumetraDataBases replaces any earlier instance before it is opened.
    FDataBases = std::make_unique<TLumetraDataBases>();
    FDataBases->Open();
}
