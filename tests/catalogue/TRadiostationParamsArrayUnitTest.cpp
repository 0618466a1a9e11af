/*
 * Checks the lists behind the catalogue's choice boxes: country and genre lists read from JSON
 * files the fixture writes, built-in bitrate ranges, and time ranges measured against a reference
 * day. Each list is filled by its constructor; the Count methods raise counters, ResetCounters
 * clears them, and only RefreshStringValues rebuilds the captions. A bitrate is counted in the
 * first range that holds it, but a time is counted in every range it falls in. The last test reads
 * all three kinds through the shared base-class interface the filter boxes use.
 */
#include "catalogue/TRadiostationParamsArrayUnit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "TCatalogueFixture.h"
#include "catalogue/TLumetraDBValueConverterUnit.h"
#include "core/TLumetraPathManagerUnit.h"
#include "localization/LumetraLocalizationUnit.h"
#include "support/TTestFiles.h"

namespace {

using TParamsTest = TCatalogueFixture;

// Uses noon by default, so every case sits well inside its calendar day and no result depends on
// the hour.
TDateTime At(const QDate& date, int hour = 12)
{
    return QDateTimeToDateTime(QDateTime(date, QTime(hour, 0)));
}

// Collects the display texts in list order, so one comparison checks both the contents and the
// sort order.
QStringList Values(const TEncodedParamObjectArray& list)
{
    QStringList values;
    for (int i = 0; i < list.Count(); ++i)
        values << list.Items(i).Value;
    return values;
}

TEST_F(TParamsTest, CountryListIsSortedOrdinallyAndEncoded)
{
    // The names are written out of order. The constructor below reads this file and sorts it
    // ordinally, so capitals come before lower case and the Cyrillic name comes after every Latin
    // one.
    WriteList(TLumetraPathManager::GetCountryDBFilePath(),
              {{3, QString::fromUtf8("Россия")}, {1, "germany"}, {2, "Germany"}, {4, "Austria"}});
    TCountriesArray countries;
    EXPECT_EQ(Values(countries), (QStringList{"Austria", "Germany", "germany", QString::fromUtf8("Россия")}));
    // Sorting moves each ID with its name: the second entry, the capitalised name, keeps ID 2, and
    // the name with ID 3 ends up last, at index 3.
    EXPECT_EQ(countries.Items(1).EncodedValue, TLumetraDBValueConverter::EncodeCountryID(2));
    EXPECT_EQ(countries.IndexOfEncodedValue(TLumetraDBValueConverter::EncodeCountryID(3)), 3);
    EXPECT_EQ(countries.IndexOfEncodedValue(u"0000"), -1);
    EXPECT_EQ(countries.DecodeValue(TLumetraDBValueConverter::EncodeCountryID(1)), "germany");
    EXPECT_EQ(countries.DecodeValue("0000"), "");
    // ID 4 belongs to the first entry after sorting, so that entry's counter becomes 1.
    countries.CountEncodedParam(TLumetraDBValueConverter::EncodeCountryID(4));
    countries.CountEncodedParam("0000");
    EXPECT_EQ(countries.Items(0).Counter, 1);
    // Before any language is chosen, captions come out in Russian.
    EXPECT_EQ(countries.GetTotalItemCaption(), QString::fromUtf8("Все страны"));
}

TEST_F(TParamsTest, GenreIdentifiersMayBeStringsAndOtherKeysAreIgnored)
{
    ASSERT_TRUE(WriteTestFile(TLumetraPathManager::GetGenreDBFilePath(),
             R"([{"nm":"Rock","id":"10","x":1},{"nm":"Jazz","id":20}])"));
    TGenresArray genres;
    ASSERT_EQ(genres.Count(), 2);
    // Jazz sorts first, so index 1 is Rock, whose string ID was read as the number 10.
    EXPECT_EQ(genres.Items(1).EncodedValue, TLumetraDBValueConverter::EncodeGenreID(10));
    EXPECT_EQ(genres.GetTotalItemCaption(), QString::fromUtf8("Все жанры"));
}

// A missing or damaged list never stops the program: it gives an empty list, or leaves out the
// elements it cannot use.
TEST_F(TParamsTest, DamagedListFilesGiveWhatCanBeUsed)
{
    // Each file content is paired with the names that must survive it. Text that is not JSON gives
    // nothing, and so does a lone object. Inside the array, an element stays only if it has both a
    // name and an integer ID, so a word, a missing field or a fraction drops it. A leading UTF-8
    // byte order mark is skipped.
    const std::pair<QByteArray, QStringList> cases[] = {
        {"not json", {}},
        {R"({"nm":"Rock","id":1})", {}},
        {R"([{"nm":"Rock","id":"ten"},{"id":3},{"nm":"Jazz"},{"nm":"Pop","id":2.5},{"nm":"Blues","id":4}])", {"Blues"}},
        {"\xEF\xBB\xBF[{\"nm\":\"Soul\",\"id\":5}]", {"Soul"}},
        {"", {}},
    };
    // Each case rewrites the same file and reads it through a fresh list, so no case sees another
    // case's entries.
    for (const auto& [contents, values] : cases) {
        ASSERT_TRUE(WriteTestFile(TLumetraPathManager::GetGenreDBFilePath(), contents));
        EXPECT_EQ(Values(TGenresArray()), values) << contents.toStdString();
    }
    // With the file gone, the constructor still succeeds and the list is empty.
    QFile::remove(TLumetraPathManager::GetGenreDBFilePath());
    EXPECT_EQ(TGenresArray().Count(), 0);
}

TEST_F(TParamsTest, StringToArray)
{
    // The text is split at every single space and each piece is parsed as a number, with 0 for a
    // piece that is not one. A leading or doubled space yields an empty piece and so a 0, a single
    // trailing space adds nothing, and empty text gives no numbers.
    const std::pair<QString, std::vector<int>> cases[] = {
        {"", {}},
        {"128", {128}},
        {"64 128 320", {64, 128, 320}},
        {"128 abc 64", {128, 0, 64}},
        {" 64", {0, 64}},
        {"64  128", {64, 0, 128}},
        {"64 ", {64}},
    };
    for (const auto& [text, numbers] : cases)
        EXPECT_EQ(TBitratesArray::StringToArray(text), numbers) << text.toStdString();
}

TEST_F(TParamsTest, BitrateRangesCountEachBitrateInTheFirstRangeHoldingIt)
{
    // The ranges are built in and need no file. Neighbouring ranges share their edges: the first
    // ends at 64, and the last starts at 128.
    TBitratesArray bitrates;
    ASSERT_EQ(bitrates.Count(), 3);
    EXPECT_EQ(bitrates.Items(0).Value, QString::fromUtf8("от 8 до 64"));
    EXPECT_EQ(bitrates.Items(2).Low, 128);
    EXPECT_EQ(bitrates.Items(2).High, 320);
    // 32 and 64 both land in the first range. In the next call, 128 lies on the edge between the
    // second and third ranges and is counted only in the second. 500 and 4 fall outside every
    // range and are dropped, giving 2, 1, 0.
    bitrates.CountBitratesArray({32, 64});
    bitrates.CountBitratesArray({128, 500, 4});
    EXPECT_EQ(bitrates.Items(0).Counter, 2);
    EXPECT_EQ(bitrates.Items(1).Counter, 1);
    EXPECT_EQ(bitrates.Items(2).Counter, 0);
    // Clears the counts in place, so the same object can count a new set of stations.
    bitrates.ResetCounters();
    EXPECT_EQ(bitrates.Items(0).Counter, 0);
    EXPECT_EQ(bitrates.GetTotalItemCaption(), QString::fromUtf8("Все битрейты"));
}

TEST_F(TParamsTest, TimeRangesOverlap)
{
    const QDate today(2026, 12, 12); // a Saturday
    // Each row gives a play date and which of the four ranges must take it. The Sunday before the
    // Monday row belongs to the previous ISO week, so only this month keeps it. A date in the
    // previous month or the previous year matches none.
    const struct
    {
        QDate Played;
        std::array<bool, 4> Accepted; // today, yesterday, this week, this month
    } cases[] = {
        {today, {true, false, true, true}},
        {today.addDays(-1), {false, true, true, true}},
        {QDate(2026, 12, 7), {false, false, true, true}}, // Monday of the same ISO week
        {QDate(2026, 12, 6), {false, false, false, true}},
        {QDate(2026, 11, 30), {false, false, false, false}},
        {QDate(2025, 12, 12), {false, false, false, false}},
    };
    // Each case uses a new array and counts one play, so a counter of 1 marks exactly the ranges
    // that accept it. The reference day itself counts in today, this week and this month at once,
    // unlike a bitrate.
    for (const auto& c : cases) {
        TTimeRangesArray times;
        times.CountDateTime(At(c.Played), today);
        for (int i = 0; i < 4; ++i) {
            // IsAcceptValue and CountDateTime must agree range by range.
            EXPECT_EQ(times.Items(i).IsAcceptValue(At(c.Played), today), c.Accepted[i]) << c.Played.toString().toStdString() << " " << i;
            EXPECT_EQ(times.Items(i).Counter, c.Accepted[i] ? 1 : 0);
        }
    }
}

// 31 December 2025 and 1 January 2026 share ISO week 1, but not the calendar year.
TEST_F(TParamsTest, ThisWeekNeedsTheSameCalendarYear)
{
    TTimeRangesArray times;
    const QDate newYear(2026, 1, 1);
    // The case only means something if both days really share a week number.
    ASSERT_EQ(QDate(2025, 12, 31).weekNumber(), newYear.weekNumber());
    // Week numbers alone would match here, but the year check rejects this week; yesterday still
    // reaches across the year boundary.
    EXPECT_FALSE(times.Items(trThisWeek).IsAcceptValue(At(QDate(2025, 12, 31)), newYear));
    EXPECT_TRUE(times.Items(trYesterday).IsAcceptValue(At(QDate(2025, 12, 31)), newYear));
    EXPECT_EQ(times.GetTotalItemCaption(), QString::fromUtf8("За всё время"));
}

TEST_F(TParamsTest, CaptionsFollowTheLanguage)
{
    TBitratesArray bitrates;
    TTimeRangesArray times;
    // Arrays built under the default language carry Russian texts.
    EXPECT_EQ(times.Items(0).Value, QString::fromUtf8("Сегодня"));
    // Replaces the global manager with one that reads the source tree's language files, then
    // activates another language.
    LocalizationManager = std::make_unique<TLumetraLocalizationManager>(qEnvironmentVariable("KOLVENA_SOURCE_DIR") +
                                                                        "/resources/Lang");
    LocalizationManager->SetActiveLCID(1033);
    // Existing arrays keep their old texts until RefreshStringValues rebuilds them. The bitrate
    // text changes language but keeps its numbers.
    bitrates.RefreshStringValues();
    times.RefreshStringValues();
    EXPECT_NE(bitrates.Items(0).Value, QString::fromUtf8("от 8 до 64"));
    EXPECT_TRUE(bitrates.Items(0).Value.contains("64"));
    EXPECT_NE(times.Items(0).Value, QString::fromUtf8("Сегодня"));
}

// The filter boxes see every kind of list through one interface.
TEST_F(TParamsTest, EveryListIsReadThroughTheCommonInterface)
{
    // Austria sorts first, so Germany, counted once through ID 2, is the last entry.
    WriteList(TLumetraPathManager::GetCountryDBFilePath(), {{2, "Germany"}, {1, "Austria"}});
    TCountriesArray countries;
    countries.CountEncodedParam(TLumetraDBValueConverter::EncodeCountryID(2));
    TBitratesArray bitrates;
    // 128 goes to the second range, and 256 and 320 go to the third, which therefore ends with
    // counter 2.
    bitrates.CountBitratesArray({128, 256, 320});
    TTimeRangesArray times;

    struct TCase
    {
        // A base-class pointer, so every check below goes through Count, Param, FilterVariable and
        // GetTotalItemCaption and never through a subclass's Items.
        const TCustomParamObjectArray* List;
        TRadiostationParam FilterVariable;
        int Count;
        QString LastValue;
        int LastCounter;
        QString Caption;
    };
    const TCase cases[] = {
        {&countries, ftCountry, 2, "Germany", 1, QString::fromUtf8("Все страны")},
        {&bitrates, ftBitrate, 3, QString::fromUtf8("от 128 до 320"), 2, QString::fromUtf8("Все битрейты")},
        {&times, ftTime, 4, QString::fromUtf8("В этом месяце"), 0, QString::fromUtf8("За всё время")},
    };
    for (const TCase& c : cases) {
        // Labels any failure in this iteration with the list's caption.
        SCOPED_TRACE(c.Caption.toStdString());
        ASSERT_EQ(c.List->Count(), c.Count);
        EXPECT_EQ(c.List->FilterVariable(), c.FilterVariable);
        EXPECT_EQ(c.List->Param(c.Count - 1).Value, c.LastValue);
        EXPECT_EQ(c.List->Param(c.Count - 1).Counter, c.LastCounter);
        EXPECT_EQ(c.List->GetTotalItemCaption(), c.Caption);
    }
}

} // namespace
