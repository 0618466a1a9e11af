/*
 * Exercises TDataSet, an in-memory table with field definitions, a cursor, named indexes, a
 * filter, cloned cursors that share records, and after-post and after-delete events. Most tests
 * use a fixture of five stations appended in an order that differs from their ID, title and
 * play-count orders, so each index or filter visibly reorders or hides rows. RecNo is checked as
 * the 1-based row in the cursor's current view, and it is 0 when there is no row or while a record
 * is being inserted. Each refused operation is expected to throw EDataSetError.
 */
#include "platform/dataset/TDataSet.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "platform/dataset/EDataSetError.h"

namespace {

// Field set shared by the fixture and the structure tests: an auto-increment key, a six-character
// ID, a Title that the fourth argument marks as required, an integer play count and a date-time
// that the fixture leaves null.
TFieldDefs StationDefs()
{
    TFieldDefs defs;
    defs.Add(QStringLiteral("AID"), TFieldType::ftAutoInc);
    defs.Add(QStringLiteral("ID"), TFieldType::ftString, 6);
    defs.Add(QStringLiteral("Title"), TFieldType::ftString, 0, true);
    defs.Add(QStringLiteral("Plays"), TFieldType::ftInteger);
    defs.Add(QStringLiteral("LastPlayDateTime"), TFieldType::ftDateTime);
    return defs;
}

// Appends and posts one record through the same Append, set and Post path a caller would use. AID
// is never set, so the data set numbers the record itself; plays defaults to 0.
void AppendStation(TDataSet& dataSet, const QString& id, const QString& title, qint32 plays = 0)
{
    dataSet.Append();
    dataSet.FieldByName(u"ID").SetAsString(id);
    dataSet.FieldByName(u"Title").SetAsString(title);
    dataSet.FieldByName(u"Plays").SetAsInteger(plays);
    dataSet.Post();
}

// Five stations whose titles, IDs and play counts are in three different orders.
class TDataSetTest : public ::testing::Test
{
protected:
    // Records are appended as Charlie, Alpha, Echo, Bravo, Delta, so they get AID 1 to 5 in that
    // order, and the tests below refer to these rows by RecNo.
    void SetUp() override
    {
        // The definitions must be in place before CreateDataSet, which builds the table from them.
        FDataSet.FieldDefs() = StationDefs();
        FDataSet.CreateDataSet();
        AppendStation(FDataSet, QStringLiteral("00000C"), QStringLiteral("Charlie"), 30);
        AppendStation(FDataSet, QStringLiteral("00000A"), QStringLiteral("Alpha"), 50);
        AppendStation(FDataSet, QStringLiteral("00000E"), QStringLiteral("Echo"), 10);
        AppendStation(FDataSet, QStringLiteral("00000B"), QStringLiteral("Bravo"), 40);
        AppendStation(FDataSet, QStringLiteral("00000D"), QStringLiteral("Delta"), 20);
    }

    // Walks the cursor's current view from First to Eof and leaves the cursor at Eof, which stays
    // on the last row as the navigation test shows.
    static QStringList Values(TDataSet& dataSet, QStringView fieldName)
    {
        QStringList values;
        for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
            values << dataSet.FieldByName(fieldName).AsString();
        return values;
    }

    QStringList Titles() { return Values(FDataSet, u"Title"); }
    QString CurrentTitle() { return FDataSet.FieldByName(u"Title").AsString(); }

    TDataSet FDataSet;
};

// Builds a QStringList from UTF-8 literals so it can be compared with Values.
QStringList List(std::initializer_list<const char*> items)
{
    QStringList list;
    for (const char* item : items)
        list << QString::fromUtf8(item);
    return list;
}

} // namespace

// Each case must make CreateDataSet throw and leave the data set inactive. The last case casts 9
// to TFieldType, a type that CreateDataSet is expected to refuse.
TEST(TDataSetStructure, InvalidFieldDefinitionsAreRefused)
{
    struct TCase
    {
        const char* Name;
        std::vector<std::pair<const char*, TFieldType>> Fields;
    };
    const TCase cases[] = {
        {"no fields", {}},
        {"names equal without regard to case",
         {{"Title", TFieldType::ftString}, {"TITLE", TFieldType::ftString}}},
        {"two auto-increment fields", {{"A", TFieldType::ftAutoInc}, {"B", TFieldType::ftAutoInc}}},
        {"empty name", {{"", TFieldType::ftInteger}}},
        {"unknown type", {{"X", static_cast<TFieldType>(9)}}},
    };
    // A fresh TDataSet for each case keeps one case's definitions out of the next.
    for (const TCase& item : cases) {
        TDataSet dataSet;
        for (const auto& [name, type] : item.Fields)
            dataSet.FieldDefs().Add(QString::fromUtf8(name), type);
        EXPECT_THROW(dataSet.CreateDataSet(), EDataSetError) << item.Name;
        EXPECT_FALSE(dataSet.Active()) << item.Name;
    }
}

TEST(TDataSetStructure, CreatedDataSetIsEmptyAndKeepsItsDefinitions)
{
    TDataSet dataSet;
    dataSet.FieldDefs() = StationDefs();
    dataSet.CreateDataSet();
    EXPECT_TRUE(dataSet.Active());
    EXPECT_EQ(dataSet.RecordCount(), 0);
    EXPECT_TRUE(dataSet.Bof() && dataSet.Eof());
    EXPECT_EQ(dataSet.RecNo(), 0);
    // The lowercase name still finds Title, so field lookup ignores case.
    EXPECT_TRUE(dataSet.FieldByName(u"title").IsNull()); // no current record: null
    // CreateDataSet leaves FieldDefs as they were given, so they still compare equal to a fresh
    // StationDefs.
    EXPECT_EQ(dataSet.FieldDefs(), StationDefs());
    // Delete and Edit both need a current record, and the empty table has none.
    EXPECT_THROW(dataSet.Delete(), EDataSetError);
    EXPECT_THROW(dataSet.Edit(), EDataSetError);
    EXPECT_THROW(dataSet.FieldByName(u"Missing"), EDataSetError);

    dataSet.FieldDefs().Clear(); // definitions for the next CreateDataSet; the records keep theirs
    EXPECT_EQ(dataSet.FieldByName(u"Title").FieldName(), QStringLiteral("Title"));
}

TEST_F(TDataSetTest, AutoIncrementNumbersNewRecordsAndNeverReusesANumber)
{
    // Deleting AID 5 and appending a new record gives 6, not 5, because the counter only grows.
    EXPECT_EQ(Values(FDataSet, u"AID"), List({"1", "2", "3", "4", "5"}));
    FDataSet.Last();
    FDataSet.Delete();
    AppendStation(FDataSet, QStringLiteral("00000F"), QStringLiteral("Foxtrot"));
    EXPECT_EQ(FDataSet.FieldByName(u"AID").AsInteger(), 6);

    // AID cannot be written even during Edit. Cancel ends the edit and leaves the cursor browsing.
    FDataSet.Edit();
    EXPECT_THROW(FDataSet.FieldByName(u"AID").SetAsInteger(99), EDataSetError);
    FDataSet.Cancel();
}

TEST_F(TDataSetTest, NavigationVisitsEveryRowAndRecNoIsTheRow)
{
    EXPECT_EQ(Titles(), List({"Charlie", "Alpha", "Echo", "Bravo", "Delta"}));
    // Titles has walked past the last row. Eof is set but RecNo stays 5 rather than becoming 6.
    EXPECT_TRUE(FDataSet.Eof());
    EXPECT_EQ(FDataSet.RecNo(), 5); // Next at the last row stays there

    FDataSet.Last();
    FDataSet.Prior();
    EXPECT_EQ(CurrentTitle(), QStringLiteral("Bravo"));
    FDataSet.First();
    // Prior at the first row sets Bof without moving the cursor, so Charlie is still current.
    FDataSet.Prior();
    EXPECT_TRUE(FDataSet.Bof());
    EXPECT_EQ(CurrentTitle(), QStringLiteral("Charlie"));

    FDataSet.SetRecNo(3);
    EXPECT_EQ(CurrentTitle(), QStringLiteral("Echo"));
    EXPECT_EQ(FDataSet.RecNo(), 3);
    // Both RecNo values outside 1 to 5 throw, and the cursor keeps row 3.
    EXPECT_THROW(FDataSet.SetRecNo(0), EDataSetError);
    EXPECT_THROW(FDataSet.SetRecNo(6), EDataSetError);
    EXPECT_EQ(FDataSet.RecNo(), 3);
}

TEST_F(TDataSetTest, InsertPlacesTheRecordBeforeTheCurrentOneAndMakesItCurrent)
{
    FDataSet.SetRecNo(2);
    FDataSet.Insert();
    // While inserting, the new record has no row yet, so RecNo is 0. After Post it takes row 2,
    // ahead of Alpha, which was row 2, and gets the next AID, 6.
    EXPECT_EQ(FDataSet.RecNo(), 0);
    FDataSet.FieldByName(u"Title").SetAsString(QStringLiteral("Inserted"));
    FDataSet.Post();
    EXPECT_EQ(FDataSet.RecNo(), 2);
    EXPECT_EQ(CurrentTitle(), QStringLiteral("Inserted"));
    EXPECT_EQ(FDataSet.FieldByName(u"AID").AsInteger(), 6);
    EXPECT_EQ(Titles(), List({"Charlie", "Inserted", "Alpha", "Echo", "Bravo", "Delta"}));
}

TEST_F(TDataSetTest, EditPostsOrCancelsAndWritesOnlyWhileEditing)
{
    // Writing a field outside Edit or Insert throws.
    EXPECT_THROW(FDataSet.FieldByName(u"Title").SetAsString(QStringLiteral("x")), EDataSetError);

    FDataSet.SetRecNo(2);
    FDataSet.Edit();
    FDataSet.FieldByName(u"Title").SetAsString(QStringLiteral("Alpha 2"));
    // Before Post, the edited value is already what the cursor reads. Cancel then brings back the
    // stored value.
    EXPECT_EQ(CurrentTitle(), QStringLiteral("Alpha 2")); // the record being edited
    FDataSet.Cancel();
    EXPECT_EQ(CurrentTitle(), QStringLiteral("Alpha"));

    FDataSet.Edit();
    FDataSet.FieldByName(u"Title").SetAsString(QStringLiteral("Alpha 3"));
    FDataSet.Next(); // moving posts
    EXPECT_EQ(FDataSet.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Titles(), List({"Charlie", "Alpha 3", "Echo", "Bravo", "Delta"}));
}

TEST_F(TDataSetTest, PostRefusesAMissingRequiredValueAndKeepsTheEdit)
{
    FDataSet.Append();
    FDataSet.FieldByName(u"ID").SetAsString(QStringLiteral("000010"));
    // Title is required and still null, so Post throws. The state stays dsInsert, so the ID
    // already set is kept and the record can still be completed.
    EXPECT_THROW(FDataSet.Post(), EDataSetError);
    EXPECT_EQ(FDataSet.State(), TDataSetState::dsInsert);
    FDataSet.FieldByName(u"Title").SetAsString(QString());
    FDataSet.Post(); // an empty text is a value
    EXPECT_EQ(FDataSet.RecordCount(), 6);
}

TEST_F(TDataSetTest, DeleteMakesTheNextRecordCurrent)
{
    FDataSet.SetRecNo(2);
    // Deleting Alpha at row 2 makes the following record, Echo, current.
    FDataSet.Delete();
    EXPECT_EQ(CurrentTitle(), QStringLiteral("Echo"));
    FDataSet.Last();
    // Delta is the last row, so there is no following record and the new last row, Bravo, becomes
    // current.
    FDataSet.Delete();
    EXPECT_EQ(CurrentTitle(), QStringLiteral("Bravo"));
    EXPECT_EQ(FDataSet.RecordCount(), 3);
    EXPECT_EQ(Titles(), List({"Charlie", "Echo", "Bravo"}));
}

TEST_F(TDataSetTest, FieldsConvertBetweenTextAndIntegerOnly)
{
    FDataSet.First();
    // Integer fields read as text, and AsInteger reads the auto-increment value.
    EXPECT_EQ(FDataSet.FieldByName(u"Plays").AsString(), QStringLiteral("30"));
    EXPECT_EQ(FDataSet.FieldByName(u"AID").AsInteger(), 1);
    // AsStringView works only on string fields, as the Plays case below shows.
    EXPECT_EQ(FDataSet.FieldByName(u"Title").AsStringView(), u"Charlie");
    EXPECT_TRUE(FDataSet.FieldByName(u"LastPlayDateTime").IsNull());
    // A null date-time reads as 0.0.
    EXPECT_EQ(FDataSet.FieldByName(u"LastPlayDateTime").AsDateTime(), 0.0);
    // Text cannot be read as an integer or as a date-time.
    EXPECT_THROW(FDataSet.FieldByName(u"Title").AsInteger(), EDataSetError);
    EXPECT_THROW(FDataSet.FieldByName(u"Title").AsDateTime(), EDataSetError);
    EXPECT_THROW(FDataSet.FieldByName(u"Plays").AsStringView(), EDataSetError);

    FDataSet.Edit();
    // Text written to an integer field is parsed. "-7" is accepted, while text with trailing
    // characters is refused.
    FDataSet.FieldByName(u"Plays").SetAsString(QStringLiteral("-7"));
    EXPECT_THROW(FDataSet.FieldByName(u"Plays").SetAsString(QStringLiteral("7 kbit")), EDataSetError);
    EXPECT_THROW(FDataSet.FieldByName(u"ID").SetAsString(QStringLiteral("1234567")), EDataSetError); // size 6
    // An integer written to a string field is stored as its text, "42".
    FDataSet.FieldByName(u"ID").SetAsInteger(42);
    FDataSet.FieldByName(u"LastPlayDateTime").SetAsDateTime(45000.5);
    FDataSet.Post();
    EXPECT_EQ(FDataSet.FieldByName(u"Plays").AsInteger(), -7);
    EXPECT_EQ(FDataSet.FieldByName(u"ID").AsString(), QStringLiteral("42"));
    EXPECT_EQ(FDataSet.FieldByName(u"LastPlayDateTime").AsDateTime(), 45000.5);
}

TEST_F(TDataSetTest, IndexesOrderTheRowsAndKeepTheCurrentRecord)
{
    // Index names ignore case, so "primidindex" clashes with PrimIDIndex. An index on a field that
    // does not exist and a switch to an unknown index name both throw.
    FDataSet.AddIndex(QStringLiteral("PrimIDIndex"), QStringLiteral("ID"), {.Primary = true});
    FDataSet.AddIndex(QStringLiteral("DescPlaysIndex"), QStringLiteral("Plays"), {.Descending = true});
    EXPECT_THROW(FDataSet.AddIndex(QStringLiteral("primidindex"), QStringLiteral("Title")), EDataSetError);
    EXPECT_THROW(FDataSet.AddIndex(QStringLiteral("X"), QStringLiteral("Missing")), EDataSetError);
    EXPECT_THROW(FDataSet.SetIndexName(QStringLiteral("Missing")), EDataSetError);

    FDataSet.SetRecNo(3); // Echo
    // Switching the index keeps the current record. Echo has the highest ID, so it moves from row
    // 3 to row 5.
    FDataSet.SetIndexName(QStringLiteral("PrimIDIndex"));
    EXPECT_EQ(CurrentTitle(), QStringLiteral("Echo"));
    EXPECT_EQ(FDataSet.RecNo(), 5);
    EXPECT_EQ(Titles(), List({"Alpha", "Bravo", "Charlie", "Delta", "Echo"}));

    FDataSet.SetIndexName(QStringLiteral("DescPlaysIndex"));
    // In descending play order (50, 40, 30, 20, 10) the titles happen to fall into alphabetical
    // order too.
    EXPECT_EQ(Titles(), List({"Alpha", "Bravo", "Charlie", "Delta", "Echo"}));
    // An empty index name returns to the order in which records were appended.
    FDataSet.SetIndexName(QString());
    EXPECT_EQ(FDataSet.IndexName(), QString());
    EXPECT_EQ(Titles(), List({"Charlie", "Alpha", "Echo", "Bravo", "Delta"}));
}

TEST_F(TDataSetTest, IndexOrderFollowsEditsInsertsAndDeletes)
{
    FDataSet.AddIndex(QStringLiteral("DescPlaysIndex"), QStringLiteral("Plays"), {.Descending = true});
    FDataSet.SetIndexName(QStringLiteral("DescPlaysIndex"));

    // In descending play order Echo is last. Raising it to 45 places it between Alpha (50) and
    // Bravo (40), so it is row 2 after Post and still current.
    FDataSet.SetRecNo(5); // Echo, 10 plays
    FDataSet.Edit();
    FDataSet.FieldByName(u"Plays").SetAsInteger(45);
    FDataSet.Post();
    EXPECT_EQ(CurrentTitle(), QStringLiteral("Echo"));
    EXPECT_EQ(FDataSet.RecNo(), 2);

    FDataSet.First();
    FDataSet.Insert(); // with an active index the record takes its key's place
    FDataSet.FieldByName(u"Title").SetAsString(QStringLiteral("Foxtrot"));
    FDataSet.FieldByName(u"Plays").SetAsInteger(20); // equal to Delta's: after it
    FDataSet.Post();
    EXPECT_EQ(FDataSet.RecNo(), 6);
    // Foxtrot ties with Delta at 20 and sorts after it, so it takes the last row, 6, even though
    // the cursor was at First.
    EXPECT_EQ(Titles(), List({"Alpha", "Echo", "Bravo", "Charlie", "Delta", "Foxtrot"}));

    FDataSet.SetRecNo(2);
    // Deleting Echo at row 2 makes the following record, Bravo, current.
    FDataSet.Delete();
    EXPECT_EQ(CurrentTitle(), QStringLiteral("Bravo"));
    EXPECT_EQ(Titles(), List({"Alpha", "Bravo", "Charlie", "Delta", "Foxtrot"}));
}

TEST_F(TDataSetTest, FindKeySearchesTheActiveIndex)
{
    // FindKey needs an active index and throws without one.
    EXPECT_THROW(FDataSet.FindKey(QStringLiteral("00000B")), EDataSetError);
    FDataSet.AddIndex(QStringLiteral("PrimIDIndex"), QStringLiteral("ID"), {.Primary = true});
    FDataSet.AddIndex(QStringLiteral("DescPlaysIndex"), QStringLiteral("Plays"), {.Descending = true});
    FDataSet.SetIndexName(QStringLiteral("PrimIDIndex"));

    EXPECT_TRUE(FDataSet.FindKey(QStringLiteral("00000D")));
    EXPECT_EQ(CurrentTitle(), QStringLiteral("Delta"));
    EXPECT_FALSE(FDataSet.FindKey(QStringLiteral("00000d"))); // keys compare exactly
    EXPECT_FALSE(FDataSet.FindKey(QStringLiteral("000000")));
    EXPECT_EQ(CurrentTitle(), QStringLiteral("Delta")); // a failed search does not move

    FDataSet.SetIndexName(QStringLiteral("DescPlaysIndex"));
    // FindKey takes the active index's field type: an integer key works on Plays. A missing value
    // returns false, and text that is not a number throws.
    EXPECT_TRUE(FDataSet.FindKey(40));
    EXPECT_EQ(CurrentTitle(), QStringLiteral("Bravo"));
    EXPECT_FALSE(FDataSet.FindKey(35));
    EXPECT_THROW(FDataSet.FindKey(QStringLiteral("forty")), EDataSetError);
}

TEST_F(TDataSetTest, LocateFindsTheFirstRowWithTheValue)
{
    // A second "Alpha" with 99 plays is appended. Locate scans the current order and stops at the
    // first match, the original Alpha with 50 plays.
    AppendStation(FDataSet, QStringLiteral("00000F"), QStringLiteral("Alpha"), 99);
    EXPECT_TRUE(FDataSet.Locate(u"Title", QStringLiteral("Alpha")));
    EXPECT_EQ(FDataSet.FieldByName(u"Plays").AsInteger(), 50);
    EXPECT_TRUE(FDataSet.Locate(u"Plays", 99));
    EXPECT_EQ(FDataSet.RecNo(), 6);
    // Locate compares values exactly, so "alpha" finds nothing, and the failed search leaves the
    // cursor at row 6.
    EXPECT_FALSE(FDataSet.Locate(u"Title", QStringLiteral("alpha")));
    EXPECT_EQ(FDataSet.RecNo(), 6);
    EXPECT_THROW(FDataSet.Locate(u"Missing", 1), EDataSetError);
}

TEST_F(TDataSetTest, ClonesShareRecordsButNotIndexOrPosition)
{
    TDataSet clone;
    // The clone shares records with FDataSet, but indexes and the active index belong to each
    // cursor: setting one on the clone leaves FDataSet's IndexName empty.
    clone.CloneCursor(FDataSet);
    clone.AddIndex(QStringLiteral("PrimIDIndex"), QStringLiteral("ID"));
    clone.SetIndexName(QStringLiteral("PrimIDIndex"));
    EXPECT_EQ(FDataSet.IndexName(), QString());
    EXPECT_EQ(Values(clone, u"Title"), List({"Alpha", "Bravo", "Charlie", "Delta", "Echo"}));

    FDataSet.SetRecNo(4); // Bravo
    // FDataSet is on Bravo. The edit posted through the clone is what FDataSet reads at once,
    // because both cursors see the same record.
    ASSERT_TRUE(clone.FindKey(QStringLiteral("00000B")));
    clone.Edit();
    clone.FieldByName(u"Title").SetAsString(QStringLiteral("Bravo 2"));
    clone.Post();
    EXPECT_EQ(CurrentTitle(), QStringLiteral("Bravo 2"));

    // "000001" sorts first by ID, so the clone stays on Bravo 2 but its row shifts from 2 to 3.
    AppendStation(FDataSet, QStringLiteral("000001"), QStringLiteral("First by ID"));
    EXPECT_EQ(clone.RecordCount(), 6);
    EXPECT_EQ(clone.FieldByName(u"Title").AsString(), QStringLiteral("Bravo 2")); // the clone stays put
    EXPECT_EQ(clone.RecNo(), 3);

    clone.First();
    // The clone's first row is the new record, and deleting it removes it for FDataSet too.
    clone.Delete();
    EXPECT_EQ(FDataSet.RecordCount(), 5);
    EXPECT_FALSE(FDataSet.Locate(u"ID", QStringLiteral("000001")));
}

TEST_F(TDataSetTest, EditOfARecordDeletedThroughAnotherCursorIsRefused)
{
    TDataSet clone;
    clone.CloneCursor(FDataSet);
    FDataSet.SetRecNo(2);
    // FDataSet holds an unposted edit of Alpha while the clone deletes Alpha and appends a new
    // record. Post must refuse rather than write into a record that was not the one being edited.
    FDataSet.Edit();
    FDataSet.FieldByName(u"Title").SetAsString(QStringLiteral("Changed"));
    clone.SetRecNo(2);
    clone.Delete();
    AppendStation(clone, QStringLiteral("000010"), QStringLiteral("Reuses the freed place"));
    EXPECT_THROW(FDataSet.Post(), EDataSetError);
    FDataSet.Cancel();
    EXPECT_EQ(Values(clone, u"Title"), List({"Charlie", "Echo", "Bravo", "Delta", "Reuses the freed place"}));
}

TEST_F(TDataSetTest, RecordsLiveAsLongAsTheLastCursor)
{
    auto clone = std::make_unique<TDataSet>();
    {
        TDataSet source;
        source.FieldDefs() = StationDefs();
        source.CreateDataSet();
        AppendStation(source, QStringLiteral("000001"), QStringLiteral("Kept"));
        clone->CloneCursor(source);
    }
    EXPECT_EQ(Values(*clone, u"Title"), List({"Kept"}));
}

TEST_F(TDataSetTest, FilterRunsOncePerRecordPerApplicationAndNowhereElse)
{
    int calls = 0;
    QStringList tested;
    // Counts callback calls and records which titles were tested. Records with at least 30 plays
    // pass.
    FDataSet.SetOnFilterRecord([&](TDataSet& dataSet, bool& accept) {
        ++calls;
        tested << dataSet.FieldByName(u"Title").AsString();
        accept = dataSet.FieldByName(u"Plays").AsInteger() >= 30;
    });
    FDataSet.AddIndex(QStringLiteral("PrimIDIndex"), QStringLiteral("ID"));
    FDataSet.SetFiltered(true);
    // Turning the filter on calls the callback once for each of the 5 records. Adding an index
    // beforehand does not call it.
    EXPECT_EQ(calls, 5);
    tested.sort();
    EXPECT_EQ(tested, List({"Alpha", "Bravo", "Charlie", "Delta", "Echo"}));

    // Only Charlie (30), Alpha (50) and Bravo (40) pass, and they keep their append order.
    EXPECT_EQ(FDataSet.RecordCount(), 3);
    EXPECT_EQ(Titles(), List({"Charlie", "Alpha", "Bravo"}));
    // Switching the index reorders the visible rows without running the filter again.
    FDataSet.SetIndexName(QStringLiteral("PrimIDIndex"));
    EXPECT_EQ(Titles(), List({"Alpha", "Bravo", "Charlie"}));
    // Row 2 by ID is Bravo. Its new play count of 1 would fail the filter, but the filter is not
    // re-run on Post, so Bravo stays visible.
    FDataSet.SetRecNo(2);
    FDataSet.Edit();
    FDataSet.FieldByName(u"Plays").SetAsInteger(1);
    FDataSet.Post();
    AppendStation(FDataSet, QStringLiteral("000001"), QStringLiteral("New"), 0);
    EXPECT_EQ(FDataSet.RecNo(), 1); // a new record is a row until the filter is applied again
    EXPECT_EQ(Titles(), List({"New", "Alpha", "Bravo", "Charlie"}));
    EXPECT_EQ(calls, 5);

    // Setting the flag that is already on does not run the filter again.
    FDataSet.SetFiltered(true); // already on: no pass
    EXPECT_EQ(calls, 5);
    FDataSet.SetFiltered(false);
    EXPECT_EQ(FDataSet.RecordCount(), 6);
    // Turning the filter back on checks all 6 records, so calls reach 11. Only Alpha (50) and
    // Charlie (30) pass.
    FDataSet.SetFiltered(true);
    EXPECT_EQ(calls, 11);
    EXPECT_EQ(Titles(), List({"Alpha", "Charlie"}));
}

TEST_F(TDataSetTest, FilterCallbackCannotMoveTheCursorOrChangeRecords)
{
    TDataSet clone;
    clone.CloneCursor(FDataSet);
    // Each misuse is tried inside the filter callback: moving the cursor, editing, deleting, or
    // appending through another cursor on the same records.
    const std::function<void(TDataSet&)> misuses[] = {
        [](TDataSet& dataSet) { dataSet.Next(); },
        [](TDataSet& dataSet) { dataSet.Edit(); },
        [](TDataSet& dataSet) { dataSet.Delete(); },
        [&](TDataSet&) { AppendStation(clone, QStringLiteral("000001"), QStringLiteral("x")); },
    };
    for (const auto& misuse : misuses) {
        FDataSet.SetOnFilterRecord([&](TDataSet& dataSet, bool&) { misuse(dataSet); });
        // Each misuse makes SetFiltered throw and leaves the filter off with all 5 records still
        // there.
        EXPECT_THROW(FDataSet.SetFiltered(true), EDataSetError);
        EXPECT_FALSE(FDataSet.Filtered());
        EXPECT_EQ(FDataSet.RecordCount(), 5);
        // Puts the clone back in browse state in case the refused append left it inserting.
        clone.Cancel();
    }
    // No misuse managed to add a record.
    EXPECT_EQ(clone.RecordCount(), 5);
}

TEST_F(TDataSetTest, FilteredCursorFindsOnlyVisibleRecords)
{
    TDataSet clone;
    clone.CloneCursor(FDataSet);
    FDataSet.AddIndex(QStringLiteral("PrimIDIndex"), QStringLiteral("ID"));
    FDataSet.SetIndexName(QStringLiteral("PrimIDIndex"));
    FDataSet.SetOnFilterRecord([](TDataSet& dataSet, bool& accept) {
        accept = dataSet.FieldByName(u"Title").AsStringView() != u"Bravo";
    });
    FDataSet.SetFiltered(true);
    // Bravo is hidden, so FindKey does not see it. Among Alpha, Charlie, Delta and Echo, Charlie
    // is row 2.
    EXPECT_FALSE(FDataSet.FindKey(QStringLiteral("00000B")));
    EXPECT_TRUE(FDataSet.FindKey(QStringLiteral("00000C")));
    EXPECT_EQ(FDataSet.RecNo(), 2);

    ASSERT_TRUE(clone.Locate(u"Title", QStringLiteral("Alpha")));
    // Deleting Alpha through the clone updates FDataSet's view: Charlie stays current and becomes
    // row 1.
    clone.Delete(); // through the other cursor
    EXPECT_EQ(CurrentTitle(), QStringLiteral("Charlie"));
    EXPECT_EQ(FDataSet.RecNo(), 1);
    EXPECT_EQ(Titles(), List({"Charlie", "Delta", "Echo"}));
}

TEST_F(TDataSetTest, EmptyDataSetDeletesHiddenRecordsTooForEveryCursorWithoutEvents)
{
    int deletes = 0;
    FDataSet.SetAfterDelete([&](TDataSet&) { ++deletes; });
    TDataSet clone;
    clone.CloneCursor(FDataSet);
    FDataSet.AddIndex(QStringLiteral("PrimIDIndex"), QStringLiteral("ID"));
    FDataSet.SetIndexName(QStringLiteral("PrimIDIndex"));
    FDataSet.SetOnFilterRecord([](TDataSet& dataSet, bool& accept) {
        accept = dataSet.FieldByName(u"Title").AsStringView() == u"Bravo";
    });
    FDataSet.SetFiltered(true);
    ASSERT_EQ(FDataSet.RecordCount(), 1);

    // EmptyDataSet on a cursor that shows only Bravo removes all five records, hidden ones too.
    // The clone sees the same empty table, and AfterDelete is not called.
    FDataSet.EmptyDataSet();
    EXPECT_EQ(FDataSet.RecordCount(), 0);
    EXPECT_TRUE(FDataSet.Eof());
    EXPECT_EQ(clone.RecordCount(), 0);
    EXPECT_EQ(deletes, 0);
    // Turning the filter off shows that no hidden record is left.
    FDataSet.SetFiltered(false);
    EXPECT_EQ(FDataSet.RecordCount(), 0);
    // The cleared table still works: a record appended through FDataSet is seen by the clone.
    AppendStation(FDataSet, QStringLiteral("000001"), QStringLiteral("One"));
    EXPECT_EQ(clone.RecordCount(), 1);
}

TEST_F(TDataSetTest, EventsFireAfterEachPostAndDeleteOnThePostingCursor)
{
    QStringList events;
    FDataSet.SetAfterPost(
        [&](TDataSet& dataSet) { events << "post " + dataSet.FieldByName(u"Title").AsString(); });
    FDataSet.SetAfterDelete(
        [&](TDataSet& dataSet) { events << "delete, now " + dataSet.FieldByName(u"Title").AsString(); });
    TDataSet clone;
    clone.CloneCursor(FDataSet);
    // The clone gets FDataSet's AfterPost handler but no AfterDelete handler. Handlers belong to
    // each cursor, and each one receives the cursor that posted.
    clone.SetAfterPost(FDataSet.AfterPost());

    AppendStation(FDataSet, QStringLiteral("000001"), QStringLiteral("One"));
    // Deleting Charlie makes Alpha current, and AfterDelete reads that record.
    FDataSet.First();
    FDataSet.Delete();
    // The clone's last row is "One". Its post calls the copied handler with the clone, so the
    // handler reads "One".
    clone.Last();
    clone.Edit();
    clone.FieldByName(u"Plays").SetAsInteger(1);
    clone.Post();
    // An edit that is cancelled fires no event.
    FDataSet.Edit();
    FDataSet.Cancel();
    EXPECT_EQ(events, List({"post One", "delete, now Alpha", "post One"}));
}
