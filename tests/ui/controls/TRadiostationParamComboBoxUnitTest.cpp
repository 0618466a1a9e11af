/*
 * Tests the two filter combo boxes, one editable and one fixed, against a five-country list. Only
 * Germany, France and Россия are counted. The fixture writes the list, counts the encoded IDs and
 * shows both boxes in one window. It also attaches a callback that appends each reported active
 * index to FChanges, so tests can check which changes were reported and in what order. Active
 * indices refer to the list sorted by name, so 1 is Georgia, 2 Germany and 4 Россия.
 */
#include "ui/controls/TRadiostationParamComboBoxUnit.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QLineEdit>
#include <QTest>

#include "TCatalogueFixture.h"
#include "catalogue/TLumetraDBValueConverterUnit.h"
#include "core/TLumetraPathManagerUnit.h"
#include "platform/skin/TSkinDataName.h"

namespace {

using TConverter = TLumetraDBValueConverter;

// A country list with counters, and one box of each kind in a shown window.
class TFilterBoxTest : public TCatalogueFixture
{
protected:
    void SetUp() override
    {
        TCatalogueFixture::SetUp();
        WriteList(TLumetraPathManager::GetCountryDBFilePath(),
                  {{1, "Germany"}, {2, "France"}, {3, "Georgia"}, {4, "Ghana"}, {5, QString::fromUtf8("Россия")}});
        FCountries = std::make_unique<TCountriesArray>();
        // Counts by ID: Germany 5, France 2, Россия 7. Georgia's entry runs its loop zero times
        // and Ghana has none, so neither is counted.
        for (const auto& [id, count] : std::vector<std::pair<int, int>>{{1, 5}, {2, 2}, {3, 0}, {5, 7}})
            for (int i = 0; i < count; ++i)
                FCountries->CountEncodedParam(TConverter::EncodeCountryID(id));
        FWindow = std::make_unique<QWidget>();
        FEdit = new TRadiostationParamEditComboBox(FWindow.get());
        FEdit->setGeometry(6, 34, 113, 19);
        FFixed = new TRadiostationParamFixedComboBox(FWindow.get());
        FFixed->setGeometry(125, 34, 113, 19);
        FWindow->show();
        // The assert stops the test here if the window never becomes active, which the typing
        // tests depend on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(FWindow.get()));
        for (TCustomRadiostationParamComboBox* box : {static_cast<TCustomRadiostationParamComboBox*>(FEdit),
                                                      static_cast<TCustomRadiostationParamComboBox*>(FFixed)}) {
            box->Initialize(true);
            box->SetParams(FCountries.get());
            // Both boxes start on the all-values line before the callback is attached, so this
            // setup is not recorded in FChanges.
            box->SetActiveParamIndex(-1);
            box->OnActiveParamIndexChange = [this, box] { FChanges.push_back(box->ActiveParamIndex()); };
        }
    }

    void TearDown() override
    {
        // Destroying the window takes both child boxes with it while the base fixture's state
        // still exists.
        FWindow.reset();
        TCatalogueFixture::TearDown();
    }

    // Returns the item texts in order; row 0 is the all-values line when the list has one.
    static QStringList Lines(const QComboBox& box)
    {
        QStringList lines;
        for (int i = 0; i < box.count(); ++i)
            lines << box.itemText(i);
        return lines;
    }

    std::unique_ptr<TCountriesArray> FCountries;
    std::unique_ptr<QWidget> FWindow;
    TRadiostationParamEditComboBox* FEdit = nullptr;
    TRadiostationParamFixedComboBox* FFixed = nullptr;
    std::vector<int> FChanges;
};

TEST_F(TFilterBoxTest, ListShowsAllValuesLineAndCountedValuesWithTheChosenOne)
{
    // Sorted: France, Georgia, Germany, Ghana, Россия.
    EXPECT_EQ(Lines(*FFixed),
              (QStringList{QString::fromUtf8("Все страны"), "France - 2", "Germany - 5", QString::fromUtf8("Россия - 7")}));
    // Georgia (index 1) is not counted and so is not listed. Choosing it and then dropping the
    // list down adds it in its sorted place, after France.
    FFixed->SetActiveParamIndex(1);
    FFixed->DropDownEvent();
    EXPECT_EQ(Lines(*FFixed).at(2), "Georgia - 0");
    // The chosen line is current, at row 2: after the all-values line and France.
    EXPECT_EQ(FFixed->currentIndex(), 2);
    EXPECT_EQ(FFixed->MainItemText(), "Georgia - 0");
    FFixed->SetShowCounterOnMainItem(false);
    EXPECT_EQ(FFixed->MainItemText(), "Georgia");
}

TEST_F(TFilterBoxTest, ChoosingALineSetsTheIndexAndTheSkinAndTheAllValuesLineClearsIt)
{
    EXPECT_EQ(SkinDataName(FFixed), "country_combobox");
    // Emitted directly as a user's choice would be. Row 2 is Germany - 5, whose sorted index is
    // also 2.
    emit FFixed->activated(2);
    EXPECT_EQ(FFixed->ActiveParamIndex(), 2);
    EXPECT_EQ(SkinDataName(FFixed), "country_active_combobox");
    // The list is rebuilt before row 0, the all-values line, is chosen.
    FFixed->DropDownEvent();
    emit FFixed->activated(0);
    EXPECT_EQ(FFixed->ActiveParamIndex(), -1);
    EXPECT_EQ(SkinDataName(FFixed), "country_combobox");
    // Each choice was reported exactly once, in order.
    EXPECT_EQ(FChanges, (std::vector<int>{2, -1}));
}

TEST_F(TFilterBoxTest, SkinNamePerFilterVariable)
{
    // The skin name's first part follows the array in use, and its ending follows whether a value
    // is chosen.
    TBitratesArray bitrates;
    TTimeRangesArray times;
    FFixed->SetParams(&bitrates);
    FFixed->SetActiveParamIndex(1);
    EXPECT_EQ(SkinDataName(FFixed), "bitrate_active_combobox");
    FFixed->SetParams(&times);
    FFixed->SetActiveParamIndex(-1);
    EXPECT_EQ(SkinDataName(FFixed), "time_combobox");
    FFixed->SetActiveParamIndex(0);
    // For the fixed box, disabling and enabling again keeps the active skin of a chosen value.
    FFixed->setEnabled(false);
    FFixed->setEnabled(true);
    EXPECT_EQ(SkinDataName(FFixed), "time_active_combobox");
}

TEST_F(TFilterBoxTest, DisablingAChosenCountryBoxShowsThePlainSkinButKeepsTheChoice)
{
    FEdit->SetActiveParamIndex(2);
    FEdit->setEnabled(false);
    FEdit->setEnabled(true);
    EXPECT_EQ(SkinDataName(FEdit), "country_combobox");
    EXPECT_EQ(FEdit->ActiveParamIndex(), 2);
}

TEST_F(TFilterBoxTest, TypingNarrowsToPrefixMatchesWithoutRegardToCaseAndOpensTheList)
{
    FEdit->setFocus();
    FEdit->lineEdit()->clear();
    // "ge" keeps the names that start with it in any case; Ghana starts with "gh" and drops out.
    QTest::keyClicks(FEdit->lineEdit(), "ge");
    EXPECT_TRUE(FEdit->IsListBoxFiltered());
    EXPECT_EQ(Lines(*FEdit), (QStringList{"Georgia - 0", "Germany - 5"}));
    EXPECT_TRUE(FEdit->view()->isVisible());
    EXPECT_EQ(FEdit->lineEdit()->text(), "ge");
    // Keys typed while the list has focus still reach the line edit and narrow the list further.
    QTest::keyClicks(FEdit->view(), "r");
    EXPECT_EQ(FEdit->lineEdit()->text(), "ger");
    EXPECT_EQ(Lines(*FEdit), (QStringList{"Germany - 5"}));

    // Row 0 of the narrowed list is Germany, so the active index becomes its sorted index, 2.
    emit FEdit->activated(0);
    EXPECT_EQ(FEdit->ActiveParamIndex(), 2);
    EXPECT_EQ(FEdit->lineEdit()->text(), "Germany - 5");
    FEdit->hidePopup();
    // The filter clears some time after the popup hides, hence the wait of up to 5 s.
    QTRY_VERIFY_WITH_TIMEOUT(!FEdit->IsListBoxFiltered(), 5000);
    // Four lines again: the all-values line, France, Germany and Россия.
    EXPECT_EQ(Lines(*FEdit).size(), 4);
    EXPECT_EQ(FEdit->ActiveParamIndex(), 2);
}

TEST_F(TFilterBoxTest, TypingWhatMatchesNothingEmptiesAndClosesTheListWithoutChangingTheFilter)
{
    FEdit->SetActiveParamIndex(4);
    FEdit->setFocus();
    FEdit->lineEdit()->selectAll();
    QTest::keyClicks(FEdit->lineEdit(), "xyz");
    // "xyz" matches nothing, so the list is emptied and hidden, and the chosen index and FChanges
    // are left as they were.
    EXPECT_EQ(FEdit->count(), 0);
    EXPECT_FALSE(FEdit->view()->isVisible());
    EXPECT_EQ(FEdit->ActiveParamIndex(), 4);
    EXPECT_TRUE(FChanges.empty());
    // Once focus leaves, the edit shows the chosen line's text again in place of what was typed.
    FWindow->setFocus();
    FEdit->clearFocus();
    EXPECT_EQ(FEdit->lineEdit()->text(), QString::fromUtf8("Россия - 7"));
}

TEST_F(TFilterBoxTest, AClickOnTheButtonWithAChosenValueGoesBackToAllValues)
{
    FFixed->SetActiveParamIndex(0);
    FFixed->DropDownEvent();
    // Aimed 5 pixels inside the right edge of the 113-pixel-wide box.
    const QPoint button(FFixed->width() - 5, FFixed->height() / 2);
    QTest::mouseClick(FFixed, Qt::LeftButton, {}, button);
    EXPECT_EQ(FFixed->ActiveParamIndex(), -1);
    EXPECT_EQ(FChanges, (std::vector<int>{-1}));
    EXPECT_FALSE(FFixed->view()->isVisible());
}

} // namespace
