/*
 * Drives the station filter over the fixture's default catalogue. Each setter records a choice and
 * schedules an application, while ApplyFilter runs one at once. Results are read back as row
 * titles and as the counters of the country, genre and bitrate lists. The expected counts show the
 * rule: a list's counts ignore that list's own choice but apply every other choice and the title
 * search. The favourites and history data use the same filter, and history adds time ranges.
 */
#include "catalogue/TStationsFilterUnit.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "TCatalogueFixture.h"
#include "catalogue/TLumetraDBDataUnit.h"

namespace {

// Countries in list order: France, Germany, Россия; genres: Jazz, Pop, Rock; bitrate ranges 8-64,
// 64-128, 128-320.
class TStationsFilterTest : public TCatalogueFixture
{
protected:
    void SetUp() override
    {
        // The base setup runs first. The files are then written and the databases opened, because
        // the data object is built from the open databases.
        TCatalogueFixture::SetUp();
        WriteDefaultFiles();
        OpenDataBases();
        FData = std::make_unique<TLumetraStationsDBData>(FDataBases->StationsDB, FDataBases->FavouritesDB,
                                                         FDataBases->HistoryDB);
        // Counts completed applications, so tests can tell scheduled work from work that has been
        // done.
        FData->StationsFilter().SetOnDataFiltered([this] { ++FApplications; });
    }
    void TearDown() override
    {
        // Released before the base teardown, since it was built on the fixture's databases.
        FData.reset();
        TCatalogueFixture::TearDown();
    }

    // Works for any of the lists, since it uses only Count and Items(i).Counter.
    template <typename TArray>
    static std::vector<int> Counters(const TArray& list)
    {
        std::vector<int> counters;
        for (int i = 0; i < list.Count(); ++i)
            counters.push_back(list.Items(i).Counter);
        return counters;
    }

    // The titles of the rows the last application kept, in row order.
    QStringList Titles()
    {
        QStringList titles;
        for (int i = 0; i < FData->RecordCount(); ++i)
            titles << FData->GetTitle(i);
        return titles;
    }

    TStationsFilter& Filter() { return FData->Filter(); }

    // Runs the event loop until no application is scheduled; bounded.
    void WaitForFilter()
    {
        QElapsedTimer timer;
        timer.start();
        // The 3-second bound keeps a schedule that never fires from hanging the run; processEvents
        // gives the pending application its chance to run.
        while (Filter().IsScheduled() && timer.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    std::unique_ptr<TLumetraStationsDBData> FData;
    // Raised by the OnDataFiltered callback set in SetUp.
    int FApplications = 0;
};

TEST_F(TStationsFilterTest, FacetCountsFollowTheResetRules)
{
    // With no choices, all 7 stations match and each list counts over all of them; Rock, the third
    // genre, has 3 stations.
    Filter().ApplyFilter();
    EXPECT_EQ(FData->RecordCount(), 7);
    EXPECT_EQ(Counters(FData->Countries()), (std::vector<int>{2, 2, 2}));
    EXPECT_EQ(Counters(FData->Genres()), (std::vector<int>{2, 2, 3}));
    EXPECT_EQ(Counters(FData->Bitrates()), (std::vector<int>{4, 4, 2}));

    // Index 0 is France in list order. Within its two stations, Jazz Lounge carries 32 and 64,
    // both in the first range, and Classic Rock FM carries 128, counted in the second, which gives
    // 2, 1, 0.
    Filter().SetCountryID(0); // France: the country counts stay, the others are recounted within it
    Filter().ApplyFilter();
    EXPECT_EQ(Titles(), (QStringList{"Classic Rock FM", "Jazz Lounge"}));
    EXPECT_EQ(Counters(FData->Countries()), (std::vector<int>{2, 2, 2}));
    EXPECT_EQ(Counters(FData->Genres()), (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(Counters(FData->Bitrates()), (std::vector<int>{2, 1, 0}));

    // Countries are now counted over every country under the search, so Germany's rock station
    // shows as 1 even though France stays chosen.
    Filter().SetTitleFilter("ROCK"); // a title search recounts every facet
    Filter().ApplyFilter();
    EXPECT_EQ(Titles(), (QStringList{"Classic Rock FM"}));
    EXPECT_EQ(Counters(FData->Countries()), (std::vector<int>{1, 1, 0}));
    EXPECT_EQ(Counters(FData->Genres()), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(Counters(FData->Bitrates()), (std::vector<int>{0, 1, 0}));

    Filter().SetBitrateID(2); // 128 lies in 64-128 and in 128-320; the bitrate counts stay
    Filter().ApplyFilter();
    EXPECT_EQ(Titles(), (QStringList{"Classic Rock FM"}));
    EXPECT_EQ(Counters(FData->Bitrates()), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(Counters(FData->Countries()), (std::vector<int>{1, 1, 0}));
}

// Each record is tested exactly once per application: applying twice does not double the counts.
TEST_F(TStationsFilterTest, RepeatedApplicationsDoNotCountTwice)
{
    // Index 2 is Rock, whose three stations come one from each country.
    Filter().SetGenreID(2);
    Filter().ApplyFilter();
    const std::vector<int> countries = Counters(FData->Countries());
    Filter().ApplyFilter();
    // A RefreshCounters between applications must not add to the counts either.
    Filter().RefreshCounters();
    Filter().ApplyFilter();
    Filter().ApplyFilter();
    EXPECT_EQ(Counters(FData->Countries()), countries);
    EXPECT_EQ(Counters(FData->Countries()), (std::vector<int>{1, 1, 1}));
    for (int row = 0; row < FData->RecordCount(); ++row)
        FData->GetTitle(row); // reading rows never runs the test again
    EXPECT_EQ(Counters(FData->Countries()), countries);
}

TEST_F(TStationsFilterTest, BitrateChoiceMatchesEveryRangeAStationLiesIn)
{
    // A station passes a range choice when any of its bitrates lies in the range, edges included.
    // Rock Antenne's 64 and 128 put it in all three ranges, whereas counting puts each value only
    // in its first range. -1 means no choice.
    const std::pair<int, QStringList> cases[] = {
        {0, {"Rock Antenne", "Jazz Lounge", "Unlisted Country"}},
        {1, {"Rock Antenne", "Classic Rock FM", "Jazz Lounge", QString::fromUtf8("Русское Радио"), "Pop Hits",
             "Unlisted Country"}},
        {2, {"Rock Antenne", "Classic Rock FM", QString::fromUtf8("Русское Радио"), QString::fromUtf8("Рок-Волна")}},
        {-1, {}},
    };
    for (const auto& [range, titles] : cases) {
        Filter().SetBitrateID(range);
        Filter().ApplyFilter();
        if (range >= 0)
            EXPECT_EQ(Titles(), titles) << range;
        else
            EXPECT_EQ(FData->RecordCount(), 7);
    }
}

TEST_F(TStationsFilterTest, TitleSearchIgnoresCaseAlsoInCyrillic)
{
    // Upper-case Cyrillic finds a title written in lower case; the empty search keeps all 7
    // stations, and a single letter keeps 5.
    const std::pair<QString, int> cases[] = {
        {QString::fromUtf8("РОК"), 1}, {QString::fromUtf8("радио"), 1}, {"", 7}, {"lounge", 1}, {"zzz", 0}, {"o", 5},
    };
    for (const auto& [search, count] : cases) {
        Filter().SetTitleFilter(search);
        Filter().ApplyFilter();
        EXPECT_EQ(FData->RecordCount(), count) << search.toStdString();
    }
}

TEST_F(TStationsFilterTest, AStationOfAnUnlistedCountryMatchesOnlyAllCountries)
{
    Filter().SetGenreID(0); // Jazz: Jazz Lounge (France) and Unlisted Country
    Filter().ApplyFilter();
    // The station of the unlisted country is among the rows, yet no country counter takes it, so
    // France's 1 is Jazz Lounge alone.
    EXPECT_EQ(FData->RecordCount(), 2);
    EXPECT_EQ(Counters(FData->Countries()), (std::vector<int>{1, 0, 0}));
}

TEST_F(TStationsFilterTest, SettingTheCurrentChoiceChangesNothing)
{
    int countrySets = 0;
    Filter().SetOnCountryIDSet([&] { ++countrySets; });
    // -1 is already the current choice, so nothing is scheduled. A real change runs the callback
    // once and schedules an application.
    Filter().SetCountryID(-1);
    EXPECT_FALSE(Filter().IsScheduled());
    Filter().SetCountryID(1);
    EXPECT_EQ(countrySets, 1);
    EXPECT_TRUE(Filter().IsScheduled());
}

// Five quick changes lead to one application, about 250 ms after the last.
TEST_F(TStationsFilterTest, QuickChangesAreAppliedOnce)
{
    QElapsedTimer sinceLast;
    // Each change lands 40 ms after the previous one, well inside the delay, so no application
    // runs between changes.
    for (const char* text : {"r", "ro", "roc", "rock", "rock a"}) {
        Filter().SetTitleFilter(text);
        // Restarted after each change, so it measures the time since the last one.
        sinceLast.start();
        QElapsedTimer pause;
        pause.start();
        while (pause.elapsed() < 40)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    EXPECT_EQ(FApplications, 0);
    WaitForFilter();
    EXPECT_EQ(FApplications, 1);
    // 245 rather than 250 leaves a few milliseconds for timer coarseness.
    EXPECT_GE(sinceLast.elapsed(), 245);
    EXPECT_EQ(Titles(), (QStringList{"Rock Antenne"}));
}

class TFavouritesFilterTest : public TCatalogueFixture
{
};

TEST_F(TFavouritesFilterTest, FavouritesMissingFromTheCatalogueAreNeitherShownNorCounted)
{
    WriteDefaultFiles();
    const auto& s = DefaultStations();
    // The middle favourite has an ID the catalogue lacks. The search would match its name, but it
    // is neither a row nor counted.
    WriteFavourites({s[0], {555, "Gone Rock", 1, 10, "64"}, s[1]});
    OpenDataBases();
    TLumetraFavouritesDBData favourites(FDataBases->StationsDB, FDataBases->FavouritesDB, FDataBases->HistoryDB);
    favourites.Filter().SetTitleFilter("rock");
    favourites.Filter().ApplyFilter();
    EXPECT_EQ(favourites.RecordCount(), 2);
    EXPECT_EQ(favourites.Genres().Items(2).Counter, 2);
    EXPECT_EQ(favourites.Countries().Items(1).Counter, 1);
}

class THistoryFilterTest : public TCatalogueFixture
{
};

TEST_F(THistoryFilterTest, TimeChoiceAndCounts)
{
    WriteDefaultFiles();
    const auto& s = DefaultStations();
    // Dates are relative to the real current day, which the history data compares against.
    const QDate today = QDate::currentDate();
    const auto at = [](const QDate& date) { return QDateTimeToDateTime(QDateTime(date, QTime(12, 0))); };
    WriteHistory({{s[0], at(today)}, {s[1], at(today.addDays(-1))}, {s[2], at(today.addYears(-1))}});
    OpenDataBases();
    TLumetraHistoryDBData history(FDataBases->StationsDB, FDataBases->FavouritesDB, FDataBases->HistoryDB);
    history.Filter().ApplyFilter();
    EXPECT_EQ(history.RecordCount(), 3);
    EXPECT_EQ(history.Times().Items(trToday).Counter, 1);
    EXPECT_EQ(history.Times().Items(trYesterday).Counter, 1);

    history.Filter().SetTimeID(trToday); // the time counts stay, the countries are recounted
    history.Filter().ApplyFilter();
    ASSERT_EQ(history.RecordCount(), 1);
    EXPECT_EQ(history.GetTitle(0), "Rock Antenne");
    EXPECT_EQ(history.Times().Items(trYesterday).Counter, 1);
    // Only today's station, in Germany, is counted; yesterday's, in France, no longer is.
    EXPECT_EQ(history.Countries().Items(1).Counter, 1);
    EXPECT_EQ(history.Countries().Items(0).Counter, 0);
}

} // namespace
