/*
 * Checks how the user-stations data unit validates, adds, edits and deletes stations, using a
 * fixture that writes default files and stations to disk before opening the databases. Each test
 * calls Open first; it builds FData on the opened user-stations database, and TearDown releases
 * FData before the fixture's own teardown.
 */
#include "catalogue/TLumetraUserStationsDataUnit.h"

#include <gtest/gtest.h>

#include "TCatalogueFixture.h"
#include "core/TLumetraPathManagerUnit.h"

namespace {

class TUserStationsTest : public TCatalogueFixture
{
protected:
    // The order is required: files are written before the databases open, and the filter is
    // applied so the listed stations become visible rows.
    void Open(const std::vector<std::pair<QString, QString>>& stations)
    {
        WriteDefaultFiles();
        WriteUserStations(stations);
        OpenDataBases();
        FData = std::make_unique<TLumetraUserStationsData>(FDataBases->UserStationsDB);
        FData->UserStationsFilter().ApplyFilter();
    }
    void TearDown() override
    {
        // FData is built on FDataBases->UserStationsDB, so it is released before the base teardown
        // runs.
        FData.reset();
        TCatalogueFixture::TearDown();
    }

    QString Check(const QString& title, const QString& url, int editing = -1)
    {
        QString message;
        const bool valid = FData->IsValidUserStation(title, url, editing, message);
        // The result must be valid exactly when no message is returned, so every case checks both.
        EXPECT_EQ(valid, message.isEmpty());
        return message;
    }

    std::unique_ptr<TLumetraUserStationsData> FData;
};

TEST_F(TUserStationsTest, ValidationRulesInOrder)
{
    Open({{"Mine", "http://radio.example/live"}, {"Other", "http://other.example:8000/a.mp3"}});
    const QString blankTitle = QString::fromUtf8("Название станции не может быть пустым");
    const QString blankURL = QString::fromUtf8("URL аудиопотока не может быть пустым");
    const QString notUnique = QString::fromUtf8("Станция с таким URL аудиопотока уже есть");
    const QString incorrect = QString::fromUtf8("Некорректный URL аудиопотока");
    const struct
    {
        QString Title;
        QString URL;
        int Editing;
        QString Message;
    } cases[] = {
        {" . .. ", "http://new.example", -1, blankTitle},
        {"\t\x01 x", "", -1, blankURL},
        {"", "", -1, blankTitle},
        {" Station.", "http://new.example/", -1, ""},
        {"New", " ", -1, incorrect},
        {"New", "HTTP://RADIO.EXAMPLE/LIVE", -1, notUnique},
        {"New", "http://radio.example/live", 0, ""},
        {"New", "http://radio.example/live", 1, notUnique},
        {"New", "radio.example:8000/live", -1, incorrect},
        {"New", "icyx://radio.example", -1, ""},
    };
    // Some cases show the rule order: with both fields empty, the title message wins. A title of
    // only dots and spaces counts as blank. A differently cased URL is a duplicate. Editing index
    // 0 skips its own row, but index 1 does not. A URL with no scheme is rejected.
    for (const auto& c : cases)
        EXPECT_EQ(Check(c.Title, c.URL, c.Editing), c.Message) << c.Title.toStdString() << " | " << c.URL.toStdString();
}

TEST_F(TUserStationsTest, ABlankAddressThatIsTakenFailsUniquenessFirst)
{
    Open({{"Spaces", " "}});
    // " " is reported as taken rather than as incorrect, so uniqueness is checked before the URL
    // format.
    EXPECT_EQ(Check("New", " "), QString::fromUtf8("Станция с таким URL аудиопотока уже есть"));
}

TEST_F(TUserStationsTest, OnlyVisibleRowsAreComparedAndTextsAreStoredAsTyped)
{
    Open({{"Hidden", "http://radio.example/live"}, {"Shown", "http://shown.example"}});
    FData->UserStationsFilter().SetTitleFilter("SHOWN");
    FData->UserStationsFilter().ApplyFilter();
    ASSERT_EQ(FData->RecordCount(), 1);
    // The row titled "Hidden" is filtered out, so its URL is not counted as a duplicate.
    EXPECT_EQ(Check("New", "http://radio.example/live"), "");

    FData->Add(" Added. ", "http://radio.example/live");
    FData->UserStationsFilter().SetTitleFilter("");
    FData->UserStationsFilter().ApplyFilter();
    ASSERT_EQ(FData->RecordCount(), 3);
    EXPECT_EQ(FData->GetTitle(2), " Added. ");

    FData->Edit(1, "Renamed", "http://renamed.example");
    EXPECT_EQ(FData->GetTitle(0), "Renamed");
    EXPECT_EQ(FData->GetStreamURL(0), "http://renamed.example");
    FData->Delete(2);
    EXPECT_EQ(FData->RecordCount(), 2);
    EXPECT_EQ(FData->GetTitle(1), " Added. ");

    TDataSet saved;
    // Reloading the file confirms that the delete was saved to disk.
    saved.LoadFromFile(TLumetraPathManager::GetUserStationsDBFilePath());
    EXPECT_EQ(saved.RecordCount(), 2);
}

} // namespace
