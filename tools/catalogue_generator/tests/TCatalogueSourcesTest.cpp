/*
 * Tests `ReadCatalogueSources`, which reads `countries.txt`, `genres.txt` and `stations.txt` from
 * one folder of tab-separated lines into a `TCatalogue`. The fixture writes the three files into a
 * temporary folder. One test reads a good set that contains comments, a blank line and a CRLF
 * ending. A parameterised suite feeds one faulty input per case and checks that the
 * `ECatalogueError` text names the file and line. A last test leaves `stations.txt` out.
 */
#include "catalogue_generator/TCatalogueSources.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/TCaseName.h"

namespace {

// Lines beginning with '#' are comments. The genres below have no such header line, so a header is
// optional.
const QByteArray KCountries = "# id\tname\n643\tRussia\n276\tGermany\n";
const QByteArray KGenres = "2\tRock\n7\tJazz\n";
// The third line is blank and the last ends in CRLF. Identifier 299999 is the top of the accepted
// range, since 300000 is rejected below.
const QByteArray KStations = "# id\ttitle\tcountry\tgenre\tbitrates\n"
                             "1500\tРадио Заречье\t643\t2\t64 128\n"
                             "\n"
                             "299999\tElbwelle Jazz 98.4\t276\t7\t320\r\n";

class TCatalogueSourcesTest : public ::testing::Test
{
protected:
    // `ASSERT_EQ` inside a void helper only leaves the helper; the test goes on. The `QFile`
    // closes, and so flushes, when it goes out of scope, before the reader opens the file.
    void Write(const char* name, const QByteArray& content)
    {
        QFile file(QDir(FFolder.path()).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    void WriteAll(const QByteArray& countries, const QByteArray& genres, const QByteArray& stations)
    {
        Write("countries.txt", countries);
        Write("genres.txt", genres);
        Write("stations.txt", stations);
    }

    QTemporaryDir FFolder;
};

TEST_F(TCatalogueSourcesTest, ReadsListsAndStationsSkippingCommentsAndEmptyLines)
{
    WriteAll(KCountries, KGenres, KStations);
    const TCatalogue catalogue = ReadCatalogueSources(FFolder.path());

    ASSERT_EQ(catalogue.Countries.size(), 2u);
    EXPECT_EQ(catalogue.Countries[1].Id, 276);
    EXPECT_EQ(catalogue.Countries[1].Name, QStringLiteral("Germany"));
    ASSERT_EQ(catalogue.Genres.size(), 2u);
    ASSERT_EQ(catalogue.Stations.size(), 2u);
    const TCatalogueStation& first = catalogue.Stations[0];
    EXPECT_EQ(first.Id, 1500);
    EXPECT_EQ(first.Title, QStringLiteral("Радио Заречье"));
    EXPECT_EQ(first.Country, 643);
    EXPECT_EQ(first.Genre, 2);
    EXPECT_EQ(first.Bitrates, (std::vector<int>{64, 128}));
    EXPECT_EQ(catalogue.Stations[1].Bitrates, (std::vector<int>{320})); // the CR of a CRLF line is dropped
}

struct TBadSourceCase
{
    // Used by `PrintTo` and the case-name generator to label each instance.
    const char* Name;
    QByteArray Countries;
    QByteArray Genres;
    QByteArray Stations;
    // Matched as a substring anywhere in `what()`, so only the distinguishing part is given.
    const char* Message; // part of the error that points at the fault
};

// Makes the test framework show the case name instead of a byte dump of the struct.
void PrintTo(const TBadSourceCase& badSource, std::ostream* out)
{
    *out << badSource.Name;
}

class TBadSourceTest : public TCatalogueSourcesTest, public ::testing::WithParamInterface<TBadSourceCase>
{
};

TEST_P(TBadSourceTest, RaisesNamingTheFileAndLine)
{
    const TBadSourceCase& bad = GetParam();
    WriteAll(bad.Countries, bad.Genres, bad.Stations);
    try {
        ReadCatalogueSources(FFolder.path());
        FAIL() << "no error raised";
    } catch (const ECatalogueError& error) {
        EXPECT_NE(std::string(error.what()).find(bad.Message), std::string::npos) << error.what();
    }
}

const QByteArray KStation = "1500\tRadio\t643\t2\t64\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, TBadSourceTest,
    ::testing::Values(
        TBadSourceCase{"MissingField", KCountries, KGenres, KStation + "1501\tRadio\t643\t2\n",
                       "stations.txt:2: expected 5"},
        TBadSourceCase{"StationIdTooLarge", KCountries, KGenres, "300000\tRadio\t643\t2\t64\n",
                       "stations.txt:1"},
        TBadSourceCase{"StationIdNotANumber", KCountries, KGenres, "1a\tRadio\t643\t2\t64\n",
                       "stations.txt:1"},
        TBadSourceCase{"StationIdTwice", KCountries, KGenres, KStation + KStation,
                       "stations.txt:2: station identifier 1500 given twice"},
        TBadSourceCase{"EmptyTitle", KCountries, KGenres, "1500\t \t643\t2\t64\n", "empty text"},
        TBadSourceCase{"TitleTooLong", KCountries, KGenres,
                       "1500\t" + QByteArray(256, 'x') + "\t643\t2\t64\n", "longer than 255"},
        TBadSourceCase{"UnknownCountry", KCountries, KGenres, "1500\tRadio\t999\t2\t64\n",
                       "country 999 is not in"},
        TBadSourceCase{"UnknownGenre", KCountries, KGenres, "1500\tRadio\t643\t9\t64\n", "genre 9 is not in"},
        TBadSourceCase{"DoubleSpaceInBitrates", KCountries, KGenres, "1500\tRadio\t643\t2\t64  128\n",
                       "bad bitrate list"},
        TBadSourceCase{"NoBitrates", KCountries, KGenres, "1500\tRadio\t643\t2\t\n", "bad bitrate list"},
        TBadSourceCase{"ZeroBitrate", KCountries, KGenres, "1500\tRadio\t643\t2\t0\n", "bad bitrate list"},
        TBadSourceCase{"CountryIdTwice", KCountries + "643\tRussia again\n", KGenres, KStation,
                       "countries.txt:4: identifier 643 given twice"},
        // 0xC5A3 ^ 0x3A5C == 0xFFFF: stored as "FFFF", it would read back as "no country".
        TBadSourceCase{"CountryStoredAsNone", "50595\tNowhere\n", KGenres, KStation,
                       "countries.txt:1: identifier 50595 is stored as FFFF"},
        TBadSourceCase{"GenreIdTooLarge", KCountries, "65536\tRock\n", KStation, "genres.txt:1"},
        TBadSourceCase{"NotUtf8", KCountries, KGenres, "1500\tRadio \xff\t643\t2\t64\n", "not valid UTF-8"}),
    TCaseName());

// Only `stations.txt` is absent here.
TEST_F(TCatalogueSourcesTest, RaisesForAMissingFile)
{
    Write("countries.txt", KCountries);
    Write("genres.txt", KGenres);
    EXPECT_THROW(ReadCatalogueSources(FFolder.path()), ECatalogueError);
}

} // namespace
