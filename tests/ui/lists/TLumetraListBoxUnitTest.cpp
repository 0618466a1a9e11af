/*
 * Exercises the all-stations list and the history list side by side over a small catalogue. Both
 * lists share one country box, one genre box, one title field and one popup menu, and each list
 * turns a single fixed combo box into its own bitrate or time filter. The fixture gives each list
 * its own data object over the same three data sets and has the history list re-read its data
 * whenever the history changes. Tests switch tabs through Show and drive playback through the
 * lists' message handler rather than a real stream.
 */
#include "ui/lists/TLumetraListBoxUnit.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

#include "TCatalogueFixture.h"
#include "catalogue/TLumetraDBDataUnit.h"
#include "core/LumetraMessages.h"
#include "core/TLumetraPathManagerUnit.h"
#include "platform/skin/TSkinDataName.h"
#include "ui/controls/TRadiostationParamComboBoxUnit.h"
#include "ui/lists/TLumetraHistoryListPanelUnit.h"
#include "ui/lists/TLumetraListPanelUnit.h"

namespace {

// The all-stations and history lists over the small catalogue, sharing one set of filter controls
// and one menu, as the main window wires them.
class TStationListTest : public TCatalogueFixture
{
public:
    // Files are written before OpenDataBases, and the window is shown before the lists are built
    // in it.
    void SetUp() override
    {
        TCatalogueFixture::SetUp();
        WriteDefaultFiles();
        const auto& s = DefaultStations();
        // Two history entries, for the first and fourth default stations; the clear-history test
        // expects the history list to start with exactly these two rows.
        WriteHistory({{s[0], 46000.5}, {s[3], 46001.5}});
        OpenDataBases();
        FWindow = std::make_unique<QWidget>();
        FWindow->resize(800, 600);
        // The country and genre boxes are editable and shared by both lists, while FThird is a
        // fixed box that the stations list uses for bitrates and the history list for times.
        FCountries = new TRadiostationParamEditComboBox(FWindow.get());
        FGenres = new TRadiostationParamEditComboBox(FWindow.get());
        FThird = new TRadiostationParamFixedComboBox(FWindow.get());
        FTitle = new QLineEdit(FWindow.get());
        // The trailing action stands in for the field's clear button; the first test triggers it
        // to empty the title filter.
        FTitle->addAction(new QAction(FTitle), QLineEdit::TrailingPosition);
        // Each item gets its constant as object name, so VisibleItems can report items by name and
        // findChild can look up the clear-history item.
        for (const char* name : {TStationMenuItems::Play, TStationMenuItems::Stop, TStationMenuItems::AddToFavourites,
                                 TStationMenuItems::RemoveFromFavourites, TStationMenuItems::FavHistDivider,
                                 TStationMenuItems::RemoveFromHistory, TStationMenuItems::ClearHistory,
                                 TStationMenuItems::CopyDivider, TStationMenuItems::CopyTitle,
                                 TStationMenuItems::CopyTags})
            FMenu.addAction(QString::fromLatin1(name))->setObjectName(QString::fromLatin1(name));
        FWindow->show();
        // The stations list sits at x 0 and the history list at x 400, each 350 wide, so their
        // boxes don't overlap in the 800-wide window.
        FStations = MakeList<TLumetraListBox, TLumetraListPanel>(0);
        FStations->BitratesComboBox = FThird;
        FStations->SetData(std::make_unique<TLumetraStationsDBData>(Stations(), Favourites(), History()));
        FHistory = MakeList<TLumetraHistoryListBox, TLumetraHistoryListPanel>(400);
        FHistory->ShowIndexes = false;
        FHistory->TimesComboBox = FThird;
        FHistory->SetData(std::make_unique<TLumetraHistoryDBData>(Stations(), Favourites(), History()));
        // Whenever the databases report a history change, the history list re-reads its data.
        FDataBases->OnHistoryChanged = [this] { FHistory->RefreshData(); };
        // The counts the filter boxes show come from a filter run.
        FStations->DBData()->StationsFilter().ApplyFilter();
        // The history list has its own filter, apart from the stations one, so it needs its own
        // run.
        FHistory->DBData()->StationsFilter().ApplyFilter();
    }

    // The window is the parent of the controls, boxes, scroll bars and both lists, so resetting it
    // destroys them before the base fixture tears down.
    void TearDown() override
    {
        FWindow.reset();
        TCatalogueFixture::TearDown();
    }

    // Builds one list in its own 350 x 450 box at the given x, with a vertical scroll bar and a
    // factory that makes one TPanel per row slot. The list gets the shared filter controls before
    // Initialize and the shared menu after it.
    template <typename TList, typename TPanel>
    TList* MakeList(int left)
    {
        auto* box = new QWidget(FWindow.get());
        box->setGeometry(left, 60, 350, 450);
        box->show();
        auto* bar = new QScrollBar(Qt::Vertical, FWindow.get());
        // The factory receives the list as its TDynamicListBox base and casts it back to the
        // custom list box that the panel constructor takes.
        auto* list = new TList(FWindow.get(), box, bar, [](TDynamicListBox& owner) {
            return new TPanel(static_cast<TLumetraCustomListBox&>(owner));
        });
        list->CountriesComboBox = FCountries;
        list->GenresComboBox = FGenres;
        list->TitleEdit = FTitle;
        list->Initialize();
        list->SetPopupMenu(&FMenu);
        return list;
    }

    TDataSet& Stations() { return FDataBases->StationsDB; }
    TDataSet& Favourites() { return FDataBases->FavouritesDB; }
    TDataSet& History() { return FDataBases->HistoryDB; }

    // Switches the shown tab as the main window does.
    void Show(TLumetraCustomListBox* shown)
    {
        // The other list is deactivated first, so the shown list's settings are the last ones
        // written to the shared controls.
        for (TLumetraCustomListBox* list : {static_cast<TLumetraCustomListBox*>(FStations),
                                            static_cast<TLumetraCustomListBox*>(FHistory)})
            if (list != shown)
                list->Deactivate();
        shown->Activate();
    }

    // Returns the panel in the given slot of the list's actual items; the index is not checked.
    TLumetraListPanel& Row(TLumetraCustomListBox* list, int index) const
    {
        return *static_cast<TLumetraListPanel*>(list->ActualItems()[static_cast<std::size_t>(index)]);
    }

    // Mimics a right click on a row: popupComponent names the row, the list's popup handler shows
    // or hides items, and the names of the visible items come back in menu order.
    QStringList VisibleItems(TLumetraCustomListBox* list, int row)
    {
        FMenu.setProperty("popupComponent", QVariant::fromValue<QObject*>(&Row(list, row)));
        list->PopupMenuPopupEvent(&FMenu);
        QStringList visible;
        for (const QAction* item : FMenu.actions())
            if (item->isVisible())
                visible << item->objectName();
        return visible;
    }

    // Delivers a playback event as the stream thread's message would, with the event type and its
    // argument packed into the message fields.
    void Send(TLumetraCustomListBox* list, TRadioStreamEventType event, LPARAM argument = 0)
    {
        list->PlaybackEventMessage(TMessage{WM_RADIO_STREAM_EVENT, event, argument, 0});
    }

    // Requests play of the station in the given stations row by its encoded ID and sends the
    // request to both lists, as each list hears the same stream events. The request lives on the
    // stack, so its address is valid only during the Send calls.
    void Play(int index)
    {
        const TPlayQueryRecord query = MakePlayQueryRecord(pqStationEncodedID, Row(FStations, index).EncodedID.toUtf8());
        for (TLumetraCustomListBox* list : {static_cast<TLumetraCustomListBox*>(FStations),
                                            static_cast<TLumetraCustomListBox*>(FHistory)})
            Send(list, reQueryPlay, reinterpret_cast<LPARAM>(&query));
    }

    std::unique_ptr<QWidget> FWindow;
    TRadiostationParamEditComboBox* FCountries = nullptr;
    TRadiostationParamEditComboBox* FGenres = nullptr;
    TRadiostationParamFixedComboBox* FThird = nullptr;
    QLineEdit* FTitle = nullptr;
    // FMenu is a fixture member, not a child of the window, so it outlives the window reset in
    // TearDown.
    QMenu FMenu;
    TLumetraListBox* FStations = nullptr;
    TLumetraHistoryListBox* FHistory = nullptr;
};

// Filters set on the stations tab stay with the stations data while the history tab uses the same
// controls, and come back on the controls when the stations tab is shown again.
TEST_F(TStationListTest, EachTabKeepsItsOwnFiltersOnTheSharedControls)
{
    Show(FStations);
    EXPECT_EQ(FThird->Params()->FilterVariable(), ftBitrate);
    emit FCountries->activated(2); // All, France, Germany, Россия
    emit FThird->activated(2);
    FTitle->setText("rock");
    auto& stations = static_cast<TLumetraStationsDBData&>(*FStations->DBData()).Filter();
    // The filter stores a country ID, not the combo index: index 2 gives ID 1 here.
    EXPECT_EQ(stations.CountryID(), 1);
    EXPECT_EQ(stations.BitrateID(), FThird->ActiveParamIndex());
    EXPECT_EQ(stations.TitleFilter(), "rock");
    // A non-empty title filter gives the field its active skin; an empty one gives "title_edit".
    EXPECT_EQ(SkinDataName(FTitle), "title_active_edit");

    Show(FHistory);
    EXPECT_EQ(FThird->Params()->FilterVariable(), ftTime);
    EXPECT_EQ(SkinDataName(FThird), "time_combobox");
    // On the history tab the country box starts with no choice and the title field empty, since
    // the history filter has none set.
    EXPECT_EQ(FCountries->ActiveParamIndex(), -1);
    EXPECT_EQ(FTitle->text(), "");
    EXPECT_EQ(SkinDataName(FTitle), "title_edit");
    emit FCountries->activated(2); // All, Germany, Россия: the history's own counts
    auto& history = static_cast<TLumetraHistoryDBData&>(*FHistory->DBData()).Filter();
    // The same index gives ID 2 here because the history list fills the box with its own entries,
    // and the stations filter keeps its own ID.
    EXPECT_EQ(history.CountryID(), 2);
    EXPECT_EQ(stations.CountryID(), 1);

    Show(FStations);
    // Showing stations again restores its country choice, its active bitrate skin and its title
    // text on the shared controls.
    EXPECT_EQ(FCountries->ActiveParamIndex(), 1);
    EXPECT_EQ(SkinDataName(FThird), "bitrate_active_combobox");
    EXPECT_EQ(FTitle->text(), "rock");
    // Triggering the title field's trailing action clears the stations title filter and drops the
    // active skin.
    FTitle->actions().constFirst()->trigger();
    EXPECT_EQ(stations.TitleFilter(), "");
    EXPECT_EQ(SkinDataName(FTitle), "title_edit");
}

// A play request and a playing event received while the history list is hidden are recorded, but
// its rows are refreshed only when it is activated.
TEST_F(TStationListTest, AnInactiveListKeepsThePlayingStateAndShowsItWhenActivated)
{
    Show(FStations);
    Play(0);
    Send(FHistory, rePlaying);
    EXPECT_EQ(FHistory->PlayingStationEncodedID, Row(FStations, 0).EncodedID);
    const QString dateLine = Row(FHistory, 1).InfoLabel->text(); // not reloaded while inactive
    EXPECT_NE(dateLine, "Germany, Rock");
    EXPECT_FALSE(dateLine.isEmpty());
    Show(FHistory);
    // Activation repaints the rows, turning row 1's info line into its country and genre.
    EXPECT_EQ(Row(FHistory, 1).InfoLabel->text(), "Germany, Rock");
}

// Items depend on the list and the row: an idle row offers play, a playing one offers stop, copy
// tags appears only after a stream title arrives, and only the history list adds its remove and
// clear items.
TEST_F(TStationListTest, TheMenuOffersWhatAppliesToTheRowUnderIt)
{
    Show(FStations);
    using M = TStationMenuItems;
    const QStringList idle{M::Play, M::AddToFavourites, M::CopyDivider, M::CopyTitle};
    EXPECT_EQ(VisibleItems(FStations, 0), idle);
    Play(0);
    Send(FStations, rePlaying);
    EXPECT_EQ(VisibleItems(FStations, 0), (QStringList{M::Stop, M::AddToFavourites, M::CopyDivider, M::CopyTitle}));
    Send(FStations, reTitleChanged, reinterpret_cast<LPARAM>("Artist - Song"));
    EXPECT_EQ(VisibleItems(FStations, 0),
              (QStringList{M::Stop, M::AddToFavourites, M::CopyDivider, M::CopyTitle, M::CopyTags}));
    // Row 1 is not the playing station, so it keeps the idle set.
    EXPECT_EQ(VisibleItems(FStations, 1), idle);
    EXPECT_EQ(VisibleItems(FHistory, 0), (QStringList{M::Play, M::AddToFavourites, M::FavHistDivider,
                                                      M::RemoveFromHistory, M::ClearHistory, M::CopyDivider,
                                                      M::CopyTitle}));
}

TEST_F(TStationListTest, ClearingTheHistoryFromTheMenuEmptiesTheListAndTheFile)
{
    Show(FHistory);
    ASSERT_EQ(FHistory->ItemsCount(), 2);
    // The click handler finds its row through popupComponent, as it would after a real popup.
    FMenu.setProperty("popupComponent", QVariant::fromValue<QObject*>(&Row(FHistory, 0)));
    FHistory->PopupMenuItemClickEvent(FMenu.findChild<QAction*>(TStationMenuItems::ClearHistory));
    EXPECT_EQ(FHistory->ItemsCount(), 0);
    // The list keeps its panel after the clear and hides it, so Row(0) still returns a panel.
    EXPECT_TRUE(Row(FHistory, 0).isHidden());
    TDataSet saved;
    // Reading the file back shows that the clear was saved and not only applied in memory.
    saved.LoadFromFile(TLumetraPathManager::GetHistoryDBFilePath());
    EXPECT_EQ(saved.RecordCount(), 0);
}

// A selection survives one filter run after SkipNextDataFilteredEvent, and the run after that
// clears both the active index and the stored encoded ID.
TEST_F(TStationListTest, AFinishedFilterRunDropsTheSelectionUnlessItIsToBeKept)
{
    Show(FStations);
    FStations->SetActiveItemIndex(2);
    FStations->RepaintVisibleItems();
    // After the repaint the list holds the selected station's encoded ID as well as its index.
    EXPECT_FALSE(FStations->SelectedItemEncodedID.isEmpty());
    FStations->SkipNextDataFilteredEvent();
    FStations->DBData()->StationsFilter().ApplyFilter();
    EXPECT_EQ(FStations->ActiveItemIndex(), 2);
    FStations->DBData()->StationsFilter().ApplyFilter();
    EXPECT_EQ(FStations->ActiveItemIndex(), -1);
    EXPECT_TRUE(FStations->SelectedItemEncodedID.isEmpty());
}

} // namespace
