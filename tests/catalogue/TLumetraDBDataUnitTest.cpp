/*
 * Tests the data accessors over the stations catalogue, the favourites and the history. Each
 * accessor is built on the three datasets the fixture opens, reads rows in its own list order, and
 * writes changes straight back to the files on disk. Every test follows the same order: write the
 * default files, open the databases, then create accessors. Favourite marks are read through
 * static members of TLumetraGlobalDBData, so a mark set through one accessor is seen through any
 * other. Results are checked both through the accessors and by reloading the saved files into a
 * fresh TDataSet.
 */
#include "catalogue/TLumetraDBDataUnit.h"

#include <gtest/gtest.h>

#include "TCatalogueFixture.h"
#include "catalogue/TLumetraDBValueConverterUnit.h"
#include "core/TLumetraPathManagerUnit.h"

namespace {

using TConverter = TLumetraDBValueConverter;

// Gives each test short access to the three datasets the fixture opened, and a way to count the
// records actually written to a file.
class TDBDataTest : public TCatalogueFixture
{
protected:
    TDataSet& Stations() { return FDataBases->StationsDB; }
    TDataSet& Favourites() { return FDataBases->FavouritesDB; }
    TDataSet& History() { return FDataBases->HistoryDB; }

    // A fresh dataset is loaded from the path, so the count is what is on disk and not what the
    // open datasets hold in memory.
    static int SavedRecordCount(const QString& path)
    {
        TDataSet dataSet;
        dataSet.LoadFromFile(path);
        return dataSet.RecordCount();
    }
};

TEST_F(TDBDataTest, StationsAccessorReadsRowsInCatalogueOrder)
{
    WriteDefaultFiles();
    OpenDataBases();
    TLumetraStationsDBData data(Stations(), Favourites(), History());
    EXPECT_EQ(data.RecordCount(), 7);
    EXPECT_EQ(data.GetAID(0), 1);
    EXPECT_EQ(data.GetTitle(0), "Rock Antenne");
    // Identifiers, countries and genres are stored in encoded form, so expectations are built with
    // the converter. Row 2 holds station 102.
    EXPECT_EQ(data.GetID(2), TConverter::EncodeID(102));
    EXPECT_EQ(data.GetCountry(3), TConverter::EncodeCountryID(3));
    EXPECT_EQ(data.GetGenre(3), TConverter::EncodeGenreID(30));
    EXPECT_EQ(data.GetBitrates(2), "32 64");
    EXPECT_EQ(data.GetActiveBitrate(2), "");
    EXPECT_EQ(data.Countries().DecodeValue(data.GetCountry(3)), QString::fromUtf8("Россия"));

    // The choice is written through to the stations file at once; the reload below finds it
    // without any explicit save.
    data.SetActiveBitrate("64", 2);
    EXPECT_EQ(data.GetActiveBitrate(2), "64");
    TDataSet saved;
    saved.LoadFromFile(TLumetraPathManager::GetStationsDBFilePath());
    ASSERT_TRUE(saved.Locate(u"ID", TConverter::EncodeID(102)));
    EXPECT_EQ(saved.FieldByName(u"ActiveBitrate").AsString(), "64");
}

TEST_F(TDBDataTest, AddingAndRemovingFavouritesKeepsMarksAndFileInStep)
{
    WriteDefaultFiles();
    OpenDataBases();
    TLumetraStationsDBData stations(Stations(), Favourites(), History());
    TLumetraFavouritesDBData favourites(Stations(), Favourites(), History());
    // There is one mark slot for each identifier from 0 to 299999.
    EXPECT_EQ(TLumetraGlobalDBData::FavouritesArray().size(), 300000u);
    EXPECT_FALSE(TLumetraGlobalDBData::IsFavourite(101));

    stations.AddToFavouritesDB(1);
    stations.AddToFavouritesDB(1); // the lists offer "add" only once; a repeat makes a second record
    stations.AddToFavouritesDB(3);
    // The array is indexed by station identifier, not by row: row 1 is station 101.
    EXPECT_TRUE(stations.FavouritesArray()[101]);
    EXPECT_TRUE(TLumetraGlobalDBData::IsFavourite(103));
    // Three records are saved, and the repeated add counts as one of them.
    EXPECT_EQ(SavedRecordCount(TLumetraPathManager::GetFavouritesDBFilePath()), 3);
    // The favourites list only shows records added through another accessor once its filter is
    // applied again.
    favourites.StationsFilter().ApplyFilter();
    ASSERT_EQ(favourites.RecordCount(), 3);
    EXPECT_EQ(favourites.GetTitle(0), QString::fromUtf8("Русское Радио")) << "newest favourite first";
    EXPECT_EQ(favourites.GetBitrates(0), "128 192") << "bitrates come from the catalogue";

    // The mark is cleared even though a second record of station 101 stays in the file.
    stations.RemoveFromFavouritesDB(1);
    EXPECT_FALSE(TLumetraGlobalDBData::IsFavourite(101));
    EXPECT_EQ(SavedRecordCount(TLumetraPathManager::GetFavouritesDBFilePath()), 2) << "only the first record goes";
}

// The favourites list may hide a favourite (its title search, its country...): removing it from the
// catalogue list still deletes its record, so it does not come back at the next start.
TEST_F(TDBDataTest, RemovingAFavouriteHiddenByTheFavouritesFilterDeletesItsRecord)
{
    WriteDefaultFiles();
    WriteFavourites({DefaultStations()[0], DefaultStations()[2]});
    OpenDataBases();
    TLumetraStationsDBData stations(Stations(), Favourites(), History());
    TLumetraFavouritesDBData favourites(Stations(), Favourites(), History());
    // The title filter hides Rock Antenne, so only Jazz Lounge is listed.
    favourites.Filter().SetTitleFilter("Jazz");
    favourites.Filter().ApplyFilter();
    ASSERT_EQ(favourites.RecordCount(), 1);

    stations.RemoveFromFavouritesDB(0); // Rock Antenne, hidden in the favourites list
    EXPECT_FALSE(TLumetraGlobalDBData::IsFavourite(100));
    TDataSet saved;
    saved.LoadFromFile(TLumetraPathManager::GetFavouritesDBFilePath());
    EXPECT_EQ(saved.RecordCount(), 1);
    EXPECT_FALSE(saved.Locate(u"ID", TConverter::EncodeID(100)));
    // The list is not re-filtered after the removal, and the visible favourite stays where it was.
    EXPECT_EQ(favourites.RecordCount(), 1);
    EXPECT_EQ(favourites.GetTitle(0), "Jazz Lounge");
}

// Empty favourites and history sort no identifiers at start; the first station they show is still
// found in the catalogue.
TEST_F(TDBDataTest, EmptyListsIndexTheCatalogueCloneOnlyWhenAStationIsFirstLookedUp)
{
    WriteDefaultFiles();
    OpenDataBases();
    TLumetraStationsDBData stations(Stations(), Favourites(), History());
    TLumetraFavouritesDBData favourites(Stations(), Favourites(), History());
    TLumetraHistoryDBData history(Stations(), Favourites(), History());
    // An empty index name means the clone has not yet been sorted by identifier.
    EXPECT_EQ(favourites.StationsDBClone()->IndexName(), "");
    EXPECT_EQ(history.StationsDBClone()->IndexName(), "");

    stations.AddToFavouritesDB(2);
    favourites.Filter().ApplyFilter();
    ASSERT_EQ(favourites.RecordCount(), 1);
    EXPECT_EQ(favourites.GetBitrates(0), "32 64");
    // Looking up the bitrates switched the favourites clone to its identifier index. The history
    // clone was never asked for anything, so it stays unindexed.
    EXPECT_EQ(favourites.StationsDBClone()->IndexName(), "PrimIDIndex");
    EXPECT_EQ(history.StationsDBClone()->IndexName(), "");
}

TEST_F(TDBDataTest, ChosenBitrateOfAFavouriteIsStoredInTheCatalogue)
{
    WriteDefaultFiles();
    WriteFavourites({DefaultStations()[0]});
    OpenDataBases();
    TLumetraFavouritesDBData favourites(Stations(), Favourites(), History());
    ASSERT_EQ(favourites.RecordCount(), 1);
    // A favourite's bitrate is found by its station identifier (100) and saved in the stations
    // file, not in the favourites file.
    favourites.SetActiveBitrate("128", 0);
    EXPECT_EQ(favourites.GetActiveBitrate(0), "128");
    TDataSet saved;
    saved.LoadFromFile(TLumetraPathManager::GetStationsDBFilePath());
    ASSERT_TRUE(saved.Locate(u"ID", TConverter::EncodeID(100)));
    EXPECT_EQ(saved.FieldByName(u"ActiveBitrate").AsString(), "128");
}

// A favourite whose station left the catalogue stays in its file and keeps its mark, but is hidden.
TEST_F(TDBDataTest, FavouriteMissingFromTheCatalogueIsHiddenButKept)
{
    WriteDefaultFiles();
    // Station 555 exists only in the favourites file and is not in the catalogue.
    WriteFavourites({DefaultStations()[0], {555, "Gone Radio", 1, 10, "64"}, DefaultStations()[2]});
    OpenDataBases();
    TLumetraFavouritesDBData favourites(Stations(), Favourites(), History());
    EXPECT_EQ(favourites.RecordCount(), 2);
    EXPECT_TRUE(TLumetraGlobalDBData::IsFavourite(555));
    // All three records, the missing station included, stay in the file.
    EXPECT_EQ(SavedRecordCount(TLumetraPathManager::GetFavouritesDBFilePath()), 3);
    EXPECT_NE(favourites.GetTitle(0), "Gone Radio");
    EXPECT_NE(favourites.GetTitle(1), "Gone Radio");
}

// Identifiers outside 0..299999, or stored text that is not an identifier, are never marked.
TEST_F(TDBDataTest, MarksIgnoreIdentifiersOutOfRange)
{
    WriteDefaultFiles();
    // 300000 is one past the last slot, and 299999 is the last slot.
    WriteFavourites({{300000, "Too big", 1, 10, ""}, {299999, "Last", 1, 10, ""}});
    OpenDataBases();
    TLumetraStationsDBData stations(Stations(), Favourites(), History());
    EXPECT_FALSE(TLumetraGlobalDBData::IsFavourite(300000));
    EXPECT_TRUE(TLumetraGlobalDBData::IsFavourite(299999));
    EXPECT_FALSE(TLumetraGlobalDBData::IsFavourite(-1));
    // Setting a mark outside the range must be ignored and must not write past the array.
    TLumetraGlobalDBData::SetFavourite(-5, true);
    TLumetraGlobalDBData::SetFavourite(1 << 30, true);
    EXPECT_FALSE(TLumetraGlobalDBData::IsFavourite(1 << 30));
}

TEST_F(TDBDataTest, HistoryIsNewestFirstAndHidesStationsNotInTheCatalogue)
{
    WriteDefaultFiles();
    const auto& s = DefaultStations();
    // The list is ordered newest first by last-play time: 777 (46003.0) is not in the catalogue
    // and is hidden, so the rows are s[3] (46002.5), s[0] (46001.0) and s[1] (46000.25).
    WriteHistory({{s[1], 46000.25}, {s[3], 46002.5}, {{777, "Gone", 1, 10, ""}, 46003.0}, {s[0], 46001.0}});
    OpenDataBases();
    TLumetraHistoryDBData history(Stations(), Favourites(), History());
    ASSERT_EQ(history.RecordCount(), 3);
    EXPECT_EQ(history.GetTitle(0), QString::fromUtf8("Русское Радио"));
    EXPECT_DOUBLE_EQ(history.GetLastPlayDateTime(0), 46002.5);
    EXPECT_EQ(history.GetTitle(2), "Classic Rock FM");
    // Row 1 is s[0], and its bitrates are read from the catalogue.
    EXPECT_EQ(history.GetBitrates(1), "64 128");
}

TEST_F(TDBDataTest, ClearingHistoryEmptiesRecordsTheFilterHidesAndSavesOnce)
{
    WriteDefaultFiles();
    const auto& s = DefaultStations();
    WriteHistory({{s[1], 46000.25}, {s[3], 46002.5}, {{777, "Gone", 1, 10, ""}, 46003.0}, {s[0], 46001.0}});
    OpenDataBases();
    int changes = 0;
    // The callback counts change reports, which shows that the clear saves only once.
    FDataBases->OnHistoryChanged = [&] { ++changes; };
    TLumetraHistoryDBData history(Stations(), Favourites(), History());
    EXPECT_EQ(&history.HistoryDB(), &History());
    // Only s[3] stays visible. The clear must still remove the two hidden records and the one of
    // station 777, so the saved file ends with no records.
    history.Filter().SetTitleFilter(s[3].Title);
    history.Filter().ApplyFilter();
    ASSERT_EQ(history.RecordCount(), 1);

    history.ClearHistory();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(history.RecordCount(), 0);
    EXPECT_EQ(SavedRecordCount(TLumetraPathManager::GetHistoryDBFilePath()), 0);
}

} // namespace
