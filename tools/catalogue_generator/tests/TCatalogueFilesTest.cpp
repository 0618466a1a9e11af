/*
 * Tests that `WriteShippedData` and `WriteServerDocuments` turn a small catalogue into the files
 * the program loads: `stations.db` in the program's field layout and input order, three empty
 * templates, the country and genre list files, and the server's one-line-per-station
 * `convert.json`. Each test writes into a fresh `QTemporaryDir` owned by the fixture. It builds
 * `SmallCatalogue` again wherever it needs the expected values and compares them with what the
 * program's own loaders read back. A path that cannot become a folder must raise
 * `ECatalogueError`.
 */
#include "catalogue_generator/TCatalogueFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "catalogue/TLumetraDBStructureUnit.h"
#include "catalogue/TLumetraDBValueConverterUnit.h"
#include "catalogue/TRadiostationParamsArrayUnit.h"
#include "platform/dataset/TDataSet.h"
#include "support/TTestFiles.h"

namespace {

using TConverter = TLumetraDBValueConverter;

// Country and genre identifiers differ, so that a list encoded with the other's mask shows.
TCatalogue SmallCatalogue()
{
    TCatalogue catalogue;
    catalogue.Countries = {{643, QStringLiteral("Россия")}, {276, QStringLiteral("Germany")}};
    catalogue.Genres = {{2, QStringLiteral("Rock")}, {7, QStringLiteral("Jazz")}};
    // Identifiers range from 0 up to a six-digit value, and the second station lists 320 before
    // 96. This lets the tests check that encoded identifiers come out six characters long and that
    // bitrate order is kept rather than sorted.
    catalogue.Stations = {
        {294362, QStringLiteral("Радио Приморье"), 643, 2, {64, 128}},
        {0, QStringLiteral("Elbwelle Jazz"), 276, 7, {320, 96}},
        {1500, QStringLiteral("Nordhafen Rock"), 276, 2, {32}},
    };
    return catalogue;
}

class TCatalogueFilesTest : public ::testing::Test
{
protected:
    // Joins a file name onto the temporary folder, which is removed together with the fixture
    // after each test.
    QString Path(const char* name) const { return QDir(FFolder.path()).filePath(QString::fromLatin1(name)); }

    QTemporaryDir FFolder;
};

TEST_F(TCatalogueFilesTest, StationsFileHoldsTheCatalogueInStoredFormAndOrder)
{
    WriteShippedData(SmallCatalogue(), FFolder.path());
    TDataSet stations;
    stations.LoadFromFile(Path("stations.db"));

    EXPECT_EQ(stations.FieldDefs(), StationsDBFieldDefs());
    ASSERT_EQ(stations.RecordCount(), 3);
    const TCatalogue catalogue = SmallCatalogue();
    // `aid` runs 1, 2, 3 in step with `SetRecNo`, which counts records from 1. The AID field is
    // expected to equal the record number, following catalogue order.
    int aid = 0;
    for (const TCatalogueStation& station : catalogue.Stations) {
        SCOPED_TRACE(station.Title.toStdString());
        stations.SetRecNo(++aid);
        EXPECT_EQ(stations.FieldByName(u"AID").AsInteger(), aid);
        EXPECT_EQ(TConverter::DecodeID(stations.FieldByName(u"ID").AsString()), station.Id);
        EXPECT_EQ(stations.FieldByName(u"ID").AsString().size(), 6);
        EXPECT_EQ(TConverter::DecodeCountryID(stations.FieldByName(u"Country").AsString()), station.Country);
        EXPECT_EQ(TConverter::DecodeGenreID(stations.FieldByName(u"Genre").AsString()), station.Genre);
        EXPECT_EQ(stations.FieldByName(u"Title").AsString(), station.Title);
        // The shipped stations file leaves ActiveBitrate empty for every station.
        EXPECT_TRUE(stations.FieldByName(u"ActiveBitrate").AsString().isEmpty());
    }
    stations.SetRecNo(2);
    EXPECT_EQ(stations.FieldByName(u"Bitrates").AsString(), QStringLiteral("320 96")); // the server's order
}

TEST_F(TCatalogueFilesTest, TemplatesAreEmptyWithTheProgramsFields)
{
    WriteShippedData(SmallCatalogue(), FFolder.path());
    // Each entry pairs a template's file name with the field layout the program expects for it.
    const std::pair<const char*, TFieldDefs> templates[] = {
        {"empty_favourites.db", FavouritesDBFieldDefs()},
        {"empty_history.db", HistoryDBFieldDefs()},
        {"empty_userstations.db", UserStationsDBFieldDefs()},
    };
    for (const auto& [name, defs] : templates) {
        SCOPED_TRACE(name);
        TDataSet dataSet;
        dataSet.LoadFromFile(Path(name));
        EXPECT_EQ(dataSet.FieldDefs(), defs);
        EXPECT_EQ(dataSet.RecordCount(), 0);
    }
}

TEST_F(TCatalogueFilesTest, ListFilesGiveTheStationsTheirNames)
{
    WriteShippedData(SmallCatalogue(), FFolder.path());
    // The arrays load the list files directly. `DecodeValue` takes an identifier in the same
    // encoded form as the stations' Country and Genre fields.
    const TCountriesArray countries(Path("country.db"));
    const TGenresArray genres(Path("genre.db"));

    ASSERT_EQ(countries.Count(), 2);
    EXPECT_EQ(countries.DecodeValue(TConverter::EncodeCountryID(643)), QStringLiteral("Россия"));
    EXPECT_EQ(countries.DecodeValue(TConverter::EncodeCountryID(276)), QStringLiteral("Germany"));
    ASSERT_EQ(genres.Count(), 2);
    EXPECT_EQ(genres.DecodeValue(TConverter::EncodeGenreID(7)), QStringLiteral("Jazz"));
}

TEST_F(TCatalogueFilesTest, ServerDocumentsAreWhatTheCatalogueServerSends)
{
    // Neither subfolder exists yet, so both writers must create their output folder themselves.
    const QString shipped = FFolder.filePath(QStringLiteral("Data"));
    const QString documents = FFolder.filePath(QStringLiteral("demo"));
    WriteShippedData(SmallCatalogue(), shipped);
    WriteServerDocuments(SmallCatalogue(), documents);

    const QList<QByteArray> lines = ReadTestFile(documents + QStringLiteral("/convert.json")).split('\n');
    // Splitting three newline-terminated lines on '\n' gives four pieces, the last one empty.
    ASSERT_EQ(lines.size(), 4); // three stations, each line ended by a line feed
    EXPECT_TRUE(lines.last().isEmpty());
    const QJsonObject first = QJsonDocument::fromJson(lines.first()).object();
    EXPECT_EQ(first.value(u"id").toString(), TConverter::EncodeID(294362));
    EXPECT_EQ(first.value(u"btr").toString(), QStringLiteral("64 128"));
    EXPECT_EQ(first.value(u"cntr").toString(), TConverter::EncodeCountryID(643));
    EXPECT_EQ(first.value(u"gnr").toString(), TConverter::EncodeGenreID(2));
    EXPECT_EQ(first.value(u"nm").toString(), QStringLiteral("Радио Приморье"));
    // The server's list documents must match the shipped list files byte for byte.
    EXPECT_EQ(ReadTestFile(documents + QStringLiteral("/country.json")),
              ReadTestFile(shipped + QStringLiteral("/country.db")));
    EXPECT_EQ(ReadTestFile(documents + QStringLiteral("/genre.json")),
              ReadTestFile(shipped + QStringLiteral("/genre.db")));
}

TEST_F(TCatalogueFilesTest, RaisesWhenTheFolderCannotBeMade)
{
    // A regular file now occupies the path, so no folder can be created there and the writer has
    // to throw.
    QFile blocker(Path("taken"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    EXPECT_THROW(WriteShippedData(SmallCatalogue(), Path("taken")), ECatalogueError);
}

} // namespace
