#include "ui/lists/TLumetraUserStationsListBoxUnit.h"

#include <memory>
#include <ostream>

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

#include "TCatalogueFixture.h"
#include "audio/TRadioStreamThreadUnit.h"
#include "catalogue/TLumetraUserStationsDataUnit.h"
#include "core/LumetraMessages.h"
#include "core/TLumetraPathManagerUnit.h"
#include "localization/LumetraLocalizationUnit.h"
#include "support/TCaseName.h"
#include "support/TModalWindowSteps.h"
#include "ui/TLumetraMasterFormUnit.h"
#include "ui/windows/TLumetraUserStationFormUnit.h"

namespace {

using M = TStationMenuItems;

QString Text(const char* key)
{
    return LocalizationManager->GetText(QString::fromLatin1(key));
}

// The user stations list in a 350 x 450 box with the shared title field and list menu and the
// station editor, wired as the main window wires them: a change of the records re-reads the list.
class TUserStationsListTest : public TCatalogueFixture
{
protected:
    void SetUp() override
    {
        TCatalogueFixture::SetUp();
        WriteDefaultFiles();
    }

    void TearDown() override
    {
        FWindow.reset();
        FForm.reset();
        FMasterForm.reset();
        TCatalogueFixture::TearDown();
    }

    void CreateList(const std::vector<std::pair<QString, QString>>& stations)
    {
        WriteUserStations(stations);
        OpenDataBases();
        // The master form stops the playback when it goes; nothing plays here.
        TRadioStreamThread::Initialize(HWND{});
        FMasterForm = std::make_unique<TLumetraMasterForm>();
        FForm = std::make_unique<TLumetraUserStationForm>(FMasterForm.get());
        FWindow = std::make_unique<QWidget>();
        FWindow->resize(400, 560);
        FTitle = new QLineEdit(FWindow.get());
        FTitle->addAction(new QAction(FTitle), QLineEdit::TrailingPosition);
        for (const char* name : {M::Play, M::Stop, M::AddToFavourites, M::RemoveFromFavourites, M::FavHistDivider,
                                 M::RemoveFromHistory, M::ClearHistory, M::EditUserStation, M::DeleteUserStation,
                                 M::CopyDivider, M::CopyTitle, M::CopyTags})
            FMenu.addAction(QString::fromLatin1(name))->setObjectName(QString::fromLatin1(name));
        auto* box = new QWidget(FWindow.get());
        box->setGeometry(0, 60, 350, 450);
        auto* bar = new QScrollBar(Qt::Vertical, FWindow.get());
        FWindow->show();
        FList = new TLumetraUserStationsListBox(FWindow.get(), box, bar, [](TDynamicListBox& owner) {
            return new TLumetraUserStationsListPanel(static_cast<TLumetraUserStationsListBox&>(owner));
        });
        FList->TitleEdit = FTitle;
        FList->UserStationForm = FForm.get();
        FList->Initialize();
        FList->SetData(std::make_unique<TLumetraUserStationsData>(FDataBases->UserStationsDB));
        FList->SetPopupMenu(&FMenu);
        FList->LanguageChangedMessage();
        FDataBases->OnUserStationsChanged = [this] { FList->RefreshData(); };
        FList->Activate();
        WaitForFilter();
    }

    void WaitForFilter()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!FList->DBData()->UserStationsFilter().IsScheduled(), 10000);
    }

    TLumetraUserStationsListPanel& Row(int index) const
    {
        for (TDynamicListPanel* row : FList->ActualItems())
            if (row->Index() == index && !row->isHidden())
                return *static_cast<TLumetraUserStationsListPanel*>(row);
        ADD_FAILURE() << "no row shows item " << index;
        return *static_cast<TLumetraUserStationsListPanel*>(FList->ActualItems().front());
    }

    QStringList VisibleItems(int index)
    {
        FMenu.setProperty("popupComponent", QVariant::fromValue<QObject*>(&Row(index)));
        FList->PopupMenuPopupEvent(&FMenu);
        QStringList visible;
        for (const QAction* item : FMenu.actions())
            if (item->isVisible())
                visible << item->objectName();
        return visible;
    }

    void ChooseFromMenu(int index, const char* itemName)
    {
        FMenu.setProperty("popupComponent", QVariant::fromValue<QObject*>(&Row(index)));
        FList->PopupMenuItemClickEvent(FMenu.findChild<QAction*>(QString::fromLatin1(itemName)));
    }

    void Send(TRadioStreamEventType event, LPARAM argument = 0)
    {
        FList->PlaybackEventMessage(TMessage{WM_RADIO_STREAM_EVENT, event, argument, 0});
    }

    // The playback thread reports a request for a stream address as that address.
    void SendQueryPlay(TPlayQueryStringIDType kind, const QString& id)
    {
        const TPlayQueryRecord query = MakePlayQueryRecord(kind, id.toUtf8());
        Send(reQueryPlay, reinterpret_cast<LPARAM>(&query));
    }

    static std::vector<std::pair<QString, QString>> Stations(int count)
    {
        std::vector<std::pair<QString, QString>> stations;
        for (int i = 0; i < count; ++i)
            stations.emplace_back(QStringLiteral("Station %1").arg(i), QStringLiteral("http://radio.example/%1").arg(i));
        return stations;
    }

    static QStringList SavedTitlesAndAddresses()
    {
        TDataSet saved;
        saved.LoadFromFile(TLumetraPathManager::GetUserStationsDBFilePath());
        QStringList records;
        for (saved.First(); !saved.Eof(); saved.Next())
            records << saved.FieldByName(u"Title").AsString() + " | " + saved.FieldByName(u"StreamURL").AsString();
        return records;
    }

    std::unique_ptr<TLumetraMasterForm> FMasterForm;
    std::unique_ptr<TLumetraUserStationForm> FForm;
    std::unique_ptr<QWidget> FWindow;
    QLineEdit* FTitle = nullptr;
    QMenu FMenu;
    TLumetraUserStationsListBox* FList = nullptr;
};

struct TStripCase
{
    const char* Name;
    int Stations;
    bool ScrollToEnd;
    int ExpectedTop; // in the box
};

void PrintTo(const TStripCase& stripCase, std::ostream* out)
{
    *out << stripCase.Name;
}

class UserStationsListStrip : public TUserStationsListTest, public ::testing::WithParamInterface<TStripCase>
{
};

INSTANTIATE_TEST_SUITE_P(Cases, UserStationsListStrip,
                         ::testing::Values(TStripCase{"EmptyListAtTheTop", 0, false, 0},
                                           TStripCase{"UnderTheLastOfThreeRows", 3, false, 3 * 45},
                                           TStripCase{"ScrolledIntoViewUnderTheLastOfMany", 15, true, 450 - 20}),
                         TCaseName());

// The add strip always sits right under the last row; with more stations than fit, the list's height
// includes the strip, so that scrolling to the end brings it into view.
TEST_P(UserStationsListStrip, SitsUnderTheLastRow)
{
    CreateList(Stations(GetParam().Stations));
    if (GetParam().ScrollToEnd)
        FList->ScrollBar()->setValue(FList->ScrollBar()->maximum());
    const QLabel* strip = FList->AddUserStationPanel();
    EXPECT_TRUE(strip->isVisible());
    EXPECT_EQ(strip->y(), GetParam().ExpectedTop);
    EXPECT_EQ(strip->height(), 20);
    EXPECT_EQ(strip->text(), Text("AddUserStationPanel_Caption"));
    if (GetParam().Stations > 0) {
        const TLumetraUserStationsListPanel& last = Row(GetParam().Stations - 1);
        EXPECT_EQ(last.y() + last.height(), strip->y());
    }
}

// A click on the strip opens the editor; the confirmed station is stored as typed, and the list then
// shows every station although the search field keeps its text.
TEST_F(TUserStationsListTest, AddingThroughTheStripShowsEveryStationAndSavesTheFile)
{
    CreateList({{"Radio One", "http://one.example/live"}, {"Jazz", "http://jazz.example/"}});
    FTitle->setText("jazz");
    WaitForFilter();
    ASSERT_EQ(FList->ItemsCount(), 1);
    QString caption;
    WhenModalWindowShows<TLumetraUserStationForm>([&](TLumetraUserStationForm& editor) {
        caption = editor.windowTitle();
        QTest::keyClicks(editor.TitleEdit, " Rock FM.");
        QTest::keyClicks(editor.StreamURLEdit, "http://rock.example/my stream/{id}");
        QTest::keyClick(editor.StreamURLEdit, Qt::Key_Return);
    });
    QTest::mouseClick(FList->AddUserStationPanel(), Qt::LeftButton);
    EXPECT_EQ(caption, Text("UserStationForm_Adding_Caption"));
    WaitForFilter();
    EXPECT_EQ(FTitle->text(), "jazz");
    EXPECT_EQ(FList->DBData()->UserStationsFilter().TitleFilter(), "");
    ASSERT_EQ(FList->ItemsCount(), 3);
    EXPECT_EQ(Row(2).TitleLabel->text(), " Rock FM.");
    EXPECT_EQ(Row(2).InfoLabel->text(), "http://rock.example/my stream/{id}");
    EXPECT_EQ(SavedTitlesAndAddresses(), QStringList({"Radio One | http://one.example/live",
                                                      "Jazz | http://jazz.example/",
                                                      " Rock FM. | http://rock.example/my stream/{id}"}));
}

// The menu's edit item opens the editor on the row's station; a confirmed change is stored. Escape
// changes nothing.
TEST_F(TUserStationsListTest, EditingFromTheMenuChangesTheRowAndTheFile)
{
    CreateList({{"Radio One", "http://one.example/live"}, {"Jazz", "http://jazz.example/"}});
    WhenModalWindowShows<TLumetraUserStationForm>([](TLumetraUserStationForm& editor) {
        editor.TitleEdit->setText("Nothing");
        QTest::keyClick(editor.TitleEdit, Qt::Key_Escape);
    });
    ChooseFromMenu(1, M::EditUserStation);
    EXPECT_EQ(Row(1).TitleLabel->text(), "Jazz");

    QStringList shown;
    WhenModalWindowShows<TLumetraUserStationForm>([&](TLumetraUserStationForm& editor) {
        shown << editor.windowTitle() << editor.TitleEdit->text() << editor.StreamURLEdit->text();
        editor.TitleEdit->setText("Jazz Radio");
        QTest::keyClick(editor.TitleEdit, Qt::Key_Return);
    });
    ChooseFromMenu(1, M::EditUserStation);
    EXPECT_EQ(shown, QStringList({Text("UserStationForm_Editing_Caption"), "Jazz", "http://jazz.example/"}));
    WaitForFilter();
    EXPECT_EQ(Row(1).TitleLabel->text(), "Jazz Radio");
    EXPECT_EQ(SavedTitlesAndAddresses(),
              QStringList({"Radio One | http://one.example/live", "Jazz Radio | http://jazz.example/"}));
}

// The menu's delete item removes the station at once, from the list and the file.
TEST_F(TUserStationsListTest, DeletingFromTheMenuRemovesTheRowAndTheRecord)
{
    CreateList({{"Radio One", "http://one.example/live"}, {"Jazz", "http://jazz.example/"}});
    ChooseFromMenu(0, M::DeleteUserStation);
    ASSERT_EQ(FList->ItemsCount(), 1);
    EXPECT_EQ(Row(0).TitleLabel->text(), "Jazz");
    EXPECT_EQ(FList->AddUserStationPanel()->y(), 45);
    EXPECT_EQ(SavedTitlesAndAddresses(), QStringList({"Jazz | http://jazz.example/"}));
}

// Editing and deleting are offered only for a station that is not playing; a playing station offers
// stop, and the copy of its tags once it has some. No divider is shown.
TEST_F(TUserStationsListTest, TheMenuOffersWhatAppliesToTheRowUnderIt)
{
    CreateList({{"Radio One", "http://one.example/live"}, {"Jazz", "http://jazz.example/"}});
    const QStringList idle{M::Play, M::EditUserStation, M::DeleteUserStation, M::CopyTitle};
    EXPECT_EQ(VisibleItems(0), idle);
    SendQueryPlay(pqStreamURL, "http://one.example/live");
    Send(rePlaying);
    EXPECT_EQ(VisibleItems(0), (QStringList{M::Stop, M::CopyTitle}));
    Send(reTitleChanged, reinterpret_cast<LPARAM>("Artist - Song"));
    EXPECT_EQ(VisibleItems(0), (QStringList{M::Stop, M::CopyTitle, M::CopyTags}));
    EXPECT_EQ(VisibleItems(1), idle);
}

// A row shows its address on the second line, cropped with "…" when too long; the row being played
// shows its state instead, and a failure stays on the row after the stop. A catalogue station's
// request marks no row.
TEST_F(TUserStationsListTest, RowsShowTheirAddressOrThePlayingState)
{
    const QString longAddress = "http://radio.example/" + QString(80, 'a');
    CreateList({{"Radio One", "http://one.example/live"}, {"Long", longAddress}});
    EXPECT_EQ(Row(0).InfoLabel->text(), "http://one.example/live");
    EXPECT_TRUE(Row(1).InfoLabel->text().endsWith(QChar(0x2026))) << Row(1).InfoLabel->text().toStdString();
    EXPECT_LE(Row(1).InfoLabel->width(), Row(1).width() - Row(1).InfoLabel->x());

    SendQueryPlay(pqStationEncodedID, "5A67A8");
    EXPECT_TRUE(FList->PlayingStreamURL.isEmpty());
    SendQueryPlay(pqStreamURL, "http://one.example/live");
    EXPECT_EQ(Row(0).InfoLabel->text(), Text("Radio_Connecting_Text") + "...");
    Send(rePlaying);
    Send(reTitleChanged, reinterpret_cast<LPARAM>("Artist - Song"));
    EXPECT_EQ(Row(0).InfoLabel->text(), "Artist - Song");
    EXPECT_EQ(Row(0).TimerLabel->text(), "00:00");
    EXPECT_FALSE(Row(0).StateImage->isHidden());
    EXPECT_EQ(Row(1).InfoLabel->toolTip(), "");
    Send(reError, seConnectionLost);
    Send(reStopped);
    EXPECT_EQ(Row(0).InfoLabel->text(), Text("Radio_ConnectionLost_Text"));
    EXPECT_TRUE(Row(0).StateImage->isHidden());
    EXPECT_EQ(Row(0).TimerLabel->text(), "");
}

// A filter run that leaves no active row keeps the stream selected last, for Enter to play.
TEST_F(TUserStationsListTest, AFilterRunKeepsTheStreamSelectedLast)
{
    CreateList({{"Radio One", "http://one.example/live"}, {"Jazz", "http://jazz.example/"}});
    FList->SetActiveItemIndex(1);
    EXPECT_EQ(FList->SelectedItemStreamURL, "http://jazz.example/");
    FTitle->setText("radio");
    WaitForFilter();
    EXPECT_EQ(FList->ActiveItemIndex(), -1);
    EXPECT_EQ(FList->SelectedItemStreamURL, "http://jazz.example/");
}

} // namespace
