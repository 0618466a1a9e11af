#include "ui/windows/TMainFormPlayerControl.h"

#include <memory>

#include <gtest/gtest.h>

#include <QTest>

#include "TCatalogueFixture.h"
#include "catalogue/TLumetraDBDataUnit.h"
#include "catalogue/TLumetraDBValueConverterUnit.h"
#include "core/TLumetraRegistrySettingsUnit.h"
#include "ui/TLumetraMasterFormUnit.h"
#include "ui/controls/TVolumeGaugeUnit.h"
#include "ui/lists/TLumetraListBoxUnit.h"
#include "ui/windows/TLumetraMainFormUnit.h"
#include "ui/windows/TOwnerDrawPageControlUnit.h"
#include "ui/windows/TSkinSpeedButtonUnit.h"

namespace {

// The main window over the small catalogue, driven as the desktop's media controls drive it. Plays find
// no stream server (they fail once the test lets events run), which is all the window's part needs.
class TMainFormPlayerControlTest : public TCatalogueFixture
{
protected:
    void SetUp() override
    {
        TCatalogueFixture::SetUp();
        WriteDefaultFiles();
        qputenv("KOLVENA_STREAM_HOST", "127.0.0.1:1");
        FMasterForm = std::make_unique<TLumetraMasterForm>();
        FMainForm = std::make_unique<TLumetraMainForm>(FMasterForm.get());
        FControl = &FMainForm->PlayerControl();
    }

    void TearDown() override
    {
        FMainForm.reset();
        FMasterForm.reset();
        TCatalogueFixture::TearDown();
    }

    void PlayThroughList(TLumetraCustomListBox* list, int row)
    {
        list->SetActiveItemIndex(row);
        list->RepaintVisibleItems();
        list->PlaySelected();
    }

    // Until the failed connection has been reported as stopped.
    bool WaitForStop()
    {
        return QTest::qWaitFor([&] { return FMainForm->PlayButton->GroupIndex() == 0; }, 10000);
    }

    std::unique_ptr<TLumetraMasterForm> FMasterForm;
    std::unique_ptr<TLumetraMainForm> FMainForm;
    IPlayerControl* FControl = nullptr;
};

// Next and previous play the neighbours of the playing station in the shown list, wrapping at its ends;
// with nothing playing or selected they start at the first or the last row.
TEST_F(TMainFormPlayerControlTest, NextAndPreviousWalkTheShownListAndWrapAround)
{
    FMainForm->show();
    TLumetraCustomListBox* list = FMainForm->RadioListBox;
    const int last = list->ItemsCount() - 1;
    ASSERT_GT(last, 2);
    const struct
    {
        int Step;
        int Row;
    } steps[] = {{1, 0}, {1, 1}, {1, 2}, {-1, 1}, {-1, 0}, {-1, last}, {1, 0}};
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << "step " << step.Step << " to row " << step.Row);
        if (step.Step > 0)
            FControl->Next();
        else
            FControl->Previous();
        EXPECT_EQ(list->ActiveItemIndex(), step.Row);
        EXPECT_EQ(list->PlayingStationEncodedID, list->DBData()->GetID(step.Row));
    }
    // The station played goes to the history and is stored for the next start, as from the list itself.
    EXPECT_EQ(TLumetraRegistrySettings::AutoPlayOnStartUpData(), list->DBData()->GetID(0));

    // Once the station has stopped, the walk goes on from the station that played last.
    ASSERT_TRUE(WaitForStop());
    FControl->Next();
    EXPECT_EQ(list->PlayingStationEncodedID, list->DBData()->GetID(1));
}

// The walk follows the shown tab; a tab without a station list has nothing to walk.
TEST_F(TMainFormPlayerControlTest, NextWalksTheListOfTheShownTab)
{
    WriteFavourites({DefaultStations()[4], DefaultStations()[2]});
    FMainForm.reset();
    FMainForm = std::make_unique<TLumetraMainForm>(FMasterForm.get());
    FControl = &FMainForm->PlayerControl();
    FMainForm->show();
    FMainForm->MainPageControl->setCurrentIndex(TLumetraMainForm::tiFavourites);
    FMainForm->MainPageControlTabChange();
    FControl->Next();
    FControl->Next();
    EXPECT_EQ(FMainForm->FavouritesListBox->PlayingStationEncodedID,
              FMainForm->FavouritesListBox->DBData()->GetID(1));
    ASSERT_TRUE(WaitForStop());

    FMainForm->MainPageControl->setCurrentIndex(TLumetraMainForm::tiUserStations);
    FMainForm->MainPageControlTabChange();
    FControl->Next();
    EXPECT_EQ(FMainForm->PlayButton->GroupIndex(), 0) << "nothing plays";
}

// Play after a stop starts the same station again, on the tab it was played from.
TEST_F(TMainFormPlayerControlTest, ResumePlaysTheLastStationOnItsTab)
{
    FMainForm->show();
    TLumetraCustomListBox* list = FMainForm->RadioListBox;
    const QString station = list->DBData()->GetID(3);
    PlayThroughList(list, 3);
    FControl->StopPlayback();
    ASSERT_TRUE(WaitForStop());
    EXPECT_EQ(TLumetraRegistrySettings::AutoPlayOnStartUpData(), QString())
        << "stopped: nothing to resume at start";
    FMainForm->MainPageControl->setCurrentIndex(TLumetraMainForm::tiHistory);
    FMainForm->MainPageControlTabChange();

    FControl->Resume();
    EXPECT_EQ(FMainForm->MainPageControl->currentIndex(), TLumetraMainForm::tiAllStations);
    EXPECT_EQ(list->ActiveItemIndex(), 3);
    EXPECT_EQ(list->PlayingStationEncodedID, station);
    EXPECT_EQ(TLumetraRegistrySettings::AutoPlayOnStartUpData(), station);

    // A stream address opened from the desktop is what resumes next.
    ASSERT_TRUE(WaitForStop());
    FControl->OpenStreamAddress(QStringLiteral("http://127.0.0.1:1/live"));
    ASSERT_TRUE(WaitForStop());
    FControl->Resume();
    EXPECT_EQ(FMainForm->PlayButton->GroupIndex(), 5);
    EXPECT_TRUE(list->PlayingStationEncodedID.isEmpty());
}

// Raise brings the hidden window back; quit ends the program through the window's own close.
TEST_F(TMainFormPlayerControlTest, RaiseShowsTheWindowAndQuitEndsTheProgram)
{
    FMasterForm->show();
    FMainForm->hide();
    EXPECT_TRUE(FControl->CanRaise());
    FControl->Raise();
    EXPECT_TRUE(FMainForm->isVisible());
    EXPECT_FALSE(FMainForm->isMinimized());

    FControl->Quit();
    EXPECT_TRUE(FMainForm->IsAlreadyClosing());
    EXPECT_FALSE(FMasterForm->isVisible());
}

// The desktop's volume is the gauge's factor, stored like a change made on the gauge.
TEST_F(TMainFormPlayerControlTest, VolumeIsTheGaugesFactor)
{
    FControl->SetVolumeFactor(2.5);
    EXPECT_EQ(FMainForm->VolumeGauge->Value(), 145);
    EXPECT_EQ(TLumetraRegistrySettings::Volume(), 145);
    EXPECT_DOUBLE_EQ(FControl->VolumeFactor(), 2.5);
    FControl->SetVolumeFactor(0.5);
    EXPECT_EQ(FMainForm->VolumeGauge->Value(), 65);
}

} // namespace
