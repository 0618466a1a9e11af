/*
 * Checks how one row of the all-stations list shows its station: numbered and cropped title, info
 * line, elapsed timer, title colour, bitrate chooser, favourite toggle, skin names and state
 * picture. The fixture writes a two-station catalogue, one station with three bitrates and one
 * with an over-long title, into a box exactly KRowWidth wide. It then builds the list, activates
 * it and drives it by sending stream events to its message handler. Table-driven tests apply
 * ordered events and check the rows after each repaint.
 */
#include "ui/lists/TLumetraListPanelUnit.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "TCatalogueFixture.h"
#include "catalogue/TLumetraDBDataUnit.h"
#include "catalogue/TLumetraDBValueConverterUnit.h"
#include "core/LumetraMessages.h"
#include "localization/LumetraLocalizationUnit.h"
#include "platform/skin/TSkinDataName.h"
#include "ui/lists/TLumetraListBoxUnit.h"
#include "ui/lists/TSelectBitrateComboBoxUnit.h"

namespace {

// Width of the list box; the crop and timer position checks are measured against it.
constexpr int KRowWidth = 350;
// Longer than any row can show, so both the title label and the info line must crop it with an
// ellipsis and a tooltip.
const QString KLongTitle = QStringLiteral("An extraordinarily long station title that no row could ever show whole");

// The all-stations list over a small catalogue, in a window, activated.
class TStationRowTest : public TCatalogueFixture
{
public:
    void SetUp() override
    {
        TCatalogueFixture::SetUp();
        WriteDefaultFiles();
        // Station 100 gets the bitrates "64 128 -1" and station 101 only "128"; their rows show
        // the info lines "Germany, Rock" and "France, Jazz" when idle.
        WriteCatalogue({{100, "Rock Antenne", 1, 10, "64 128 -1"}, {101, KLongTitle, 2, 20, "128"}});
        OpenDataBases();
        FWindow = std::make_unique<QWidget>();
        FWindow->resize(KRowWidth + 20, 500);
        auto* box = new QWidget(FWindow.get());
        box->setGeometry(0, 0, KRowWidth, 450);
        auto* bar = new QScrollBar(Qt::Vertical, FWindow.get());
        FWindow->show();
        FList = new TLumetraListBox(FWindow.get(), box, bar, [](TDynamicListBox& list) {
            return new TLumetraListPanel(static_cast<TLumetraCustomListBox&>(list));
        });
        FList->Initialize();
        FList->SetData(std::make_unique<TLumetraStationsDBData>(FDataBases->StationsDB, FDataBases->FavouritesDB,
                                                                FDataBases->HistoryDB));
        // The tests expect the list to be active from the start.
        FList->Activate();
    }

    void TearDown() override
    {
        FWindow.reset();
        TCatalogueFixture::TearDown();
    }

    // Returns the panel in the given row slot; the index is not checked.
    TLumetraListPanel& Row(int index) const { return *static_cast<TLumetraListPanel*>(FList->ActualItems()[index]); }

    void Send(TRadioStreamEventType event, LPARAM argument = 0)
    {
        FList->PlaybackEventMessage(TMessage{WM_RADIO_STREAM_EVENT, event, argument, 0});
    }
    // Sends only the play request with the row's encoded ID, which leaves the row connecting;
    // tests follow it with rePlaying to reach the playing state.
    void Play(int index)
    {
        const TPlayQueryRecord query = MakePlayQueryRecord(pqStationEncodedID, Row(index).EncodedID.toUtf8());
        Send(reQueryPlay, reinterpret_cast<LPARAM>(&query));
    }
    // The title's address travels raw in the message argument, so the text must stay alive until
    // the handler returns; the long-stream-title test keeps its QByteArray for that.
    void SendTitle(const char* title) { Send(reTitleChanged, reinterpret_cast<LPARAM>(title)); }

    // Replaces the global localization manager with one that reads language files from the source
    // tree named by KOLVENA_SOURCE_DIR, and makes English active; before this call the rows show
    // Russian texts.
    static void UseEnglish()
    {
        LocalizationManager = std::make_unique<TLumetraLocalizationManager>(
            qEnvironmentVariable("KOLVENA_SOURCE_DIR") + "/resources/Lang");
        LocalizationManager->SetActiveLCID(1033);
    }

    // Returns the texts of the row's bitrate chooser in their order.
    QStringList Bitrates(int row) const
    {
        QStringList items;
        for (int i = 0; i < Row(row).BitratesComboBox->count(); ++i)
            items << Row(row).BitratesComboBox->itemText(i);
        return items;
    }

    std::unique_ptr<QWidget> FWindow;
    TLumetraListBox* FList = nullptr;
};

// One step of the state walk: the event applied to the fixture, the info line expected in each
// language, the expected timer text and the title colour.
struct TInfoStep
{
    const char* Name;
    std::function<void(TStationRowTest&)> Event;
    const char* Russian;
    const char* English;
    const char* Timer;
    QColor TitleColor;
};

TEST_F(TStationRowTest, InfoLineTimerAndTitleFollowEveryPlayingStateInBothLanguages)
{
    // Grey marks an idle or stopped row, white the station being played, and red recording or an
    // error.
    const QColor grey(212, 212, 212), white(Qt::white), red(240, 104, 104);
    // The steps run in order, each on the state the previous one left. For example, "attempt
    // ended" goes back to "Reconnecting in 5..." after the countdown had reached 2, and "stopped"
    // keeps the error text but clears the timer.
    const std::vector<TInfoStep> steps = {
        {"idle", [](auto&) {}, "Germany, Rock", "Germany, Rock", "", grey},
        {"connecting", [](auto& t) { t.Play(0); }, "Подключаемся...", "Connecting...", "", white},
        {"buffering", [](auto& t) { t.Send(reBuffering, 40); }, "Буфферизация...40%", "Buffering...40%", "", white},
        {"playing without a title", [](auto& t) { t.Send(rePlaying); }, "Germany, Rock", "Germany, Rock", "00:00",
         white},
        {"stream title", [](auto& t) { t.SendTitle("Artist - Song"); }, "Artist - Song", "Artist - Song", "00:00",
         white},
        {"stalled", [](auto& t) { t.Send(reLinkState, 0); }, "Переподключение через 5...", "Reconnecting in 5...",
         "00:00", white},
        {"countdown", [](auto& t) { t.Send(reReconnectCountdown, 2); }, "Переподключение через 2...",
         "Reconnecting in 2...", "00:00", white},
        {"attempt", [](auto& t) { t.Send(reReconnectAttempt, 3); }, "Попытка подключения #3...",
         "Connection attempt #3...", "00:00", white},
        {"attempt ended", [](auto& t) { t.Send(reConnectionEnd); }, "Переподключение через 5...",
         "Reconnecting in 5...", "00:00", white},
        {"resumed", [](auto& t) { t.Send(reLinkState, 1); }, "Artist - Song", "Artist - Song", "00:00", white},
        {"recording", [](auto& t) { t.Send(reRecordingStart, 1); }, "Artist - Song", "Artist - Song", "00:00", red},
        {"error", [](auto& t) { t.Send(reError, seStationUnavailable); }, "Станция недоступна",
         "Station unavailable", "00:00", red},
        {"stopped", [](auto& t) { t.Send(reStopped); }, "Станция недоступна", "Station unavailable", "", grey},
    };
    // The same walk runs in Russian first, then in English.
    for (const bool english : {false, true}) {
        if (english) {
            UseEnglish();
            // The last Russian step leaves the error on row 0, so a stop and clearing
            // ErrorStationEncodedID return it to idle before the English pass.
            Send(reStopped);
            FList->ErrorStationEncodedID.clear();
        }
        for (const TInfoStep& step : steps) {
            SCOPED_TRACE(std::string(step.Name) + (english ? " (English)" : " (Russian)"));
            step.Event(*this);
            // Each check follows a repaint, so the labels show the event just sent.
            FList->RepaintVisibleItems();
            EXPECT_EQ(Row(0).InfoLabel->text(), QString::fromUtf8(english ? step.English : step.Russian));
            EXPECT_EQ(Row(0).TimerLabel->text(), QString::fromUtf8(step.Timer));
            EXPECT_EQ(Row(0).TitleLabel->palette().color(QPalette::WindowText), step.TitleColor);
            // The title and the second row read the same in every step, since only the row being
            // played changes.
            EXPECT_EQ(Row(0).TitleLabel->text(), "1. Rock Antenne");
            EXPECT_EQ(Row(1).InfoLabel->text(), "France, Jazz");
        }
    }
}

TEST_F(TStationRowTest, ALongTitleIsCroppedWithAHintAndLeavesRoomForTheTimerWhilePlaying)
{
    TLumetraListPanel& row = Row(1);
    const QString idle = row.TitleLabel->text();
    EXPECT_TRUE(idle.startsWith("2. An extra"));
    // QChar 0x2026 is the ellipsis; the full title moves to the tooltip, and row 0, whose title
    // fits, gets none.
    EXPECT_TRUE(idle.endsWith(QChar(0x2026)));
    EXPECT_EQ(row.TitleLabel->toolTip(), KLongTitle);
    EXPECT_TRUE(Row(0).TitleLabel->toolTip().isEmpty());

    Play(1);
    Send(rePlaying);
    const QString playing = row.TitleLabel->text();
    // Playing adds the timer to the row, so the title is cropped shorter and ends left of the
    // timer, which ends 6 pixels short of the row's right edge.
    EXPECT_LT(playing.size(), idle.size());
    EXPECT_LE(row.TitleLabel->x() + row.TitleLabel->width(), row.TimerLabel->x());
    EXPECT_EQ(row.TimerLabel->x() + row.TimerLabel->width(), KRowWidth - 6);
}

TEST_F(TStationRowTest, TheElapsedTimeRunsWhilePlayingAndStandsStillDuringAStall)
{
    Play(0);
    Send(rePlaying);
    EXPECT_TRUE(FList->Timer()->isActive());
    // Polls for up to 20 seconds until the label leaves "00:00", then checks that it still starts
    // with "00:".
    QTRY_VERIFY_WITH_TIMEOUT(Row(0).TimerLabel->text() != "00:00", 20000);
    EXPECT_TRUE(Row(0).TimerLabel->text().startsWith("00:"));
    Send(reLinkState, 0);
    EXPECT_FALSE(FList->Timer()->isActive());
    // A stall stops the timer; right after resuming, the held elapsed value is unchanged and the
    // timer runs again.
    const double stalledAt = FList->PlayingPanelState.Timer;
    Send(reLinkState, 1);
    EXPECT_TRUE(FList->Timer()->isActive());
    EXPECT_EQ(FList->PlayingPanelState.Timer, stalledAt);
    Send(reStopped);
    EXPECT_FALSE(FList->Timer()->isActive());
    // A stop halts the timer and blanks its label.
    EXPECT_EQ(Row(0).TimerLabel->text(), "");
}

TEST_F(TStationRowTest, ALongStreamTitleIsCroppedWithAHint)
{
    Play(0);
    Send(rePlaying);
    const QByteArray tags = KLongTitle.toUtf8();
    SendTitle(tags.constData());
    // The info line crops an over-long stream title the same way as the title label, with the full
    // text as its tooltip.
    EXPECT_TRUE(Row(0).InfoLabel->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(Row(0).InfoLabel->toolTip(), KLongTitle);
}

struct TChooserCase
{
    // The bitrate filter ID, whether row 0 plays at the "-1" bitrate, and the chooser items
    // expected.
    int BitrateID;
    bool PlayingAtUnknown;
    QStringList Items;
};

TEST_F(TStationRowTest, BitrateChooserOffersTheBitratesOfTheRangeAndThePlayingOne)
{
    // The text the chooser shows for the "-1" bitrate.
    const QString na = QString::fromUtf8("н/д");
    // With no filter (-1) all three entries show; a filter keeps only its range, so ID 0 gives 64
    // and ID 2 gives 128. Playing at "-1" adds "н/д" even when the filter leaves it out.
    const TChooserCase cases[] = {
        {-1, false, {"64 kbps", "128 kbps", na}},
        {0, false, {"64 kbps"}},
        {1, false, {"64 kbps", "128 kbps"}},
        {2, false, {"128 kbps"}},
        {2, true, {"128 kbps", na}},
        {1, true, {"64 kbps", "128 kbps", na}},
    };
    auto& data = static_cast<TLumetraStationsDBData&>(*FList->DBData());
    for (const TChooserCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.BitrateID) + (c.PlayingAtUnknown ? " playing" : ""));
        data.Filter().SetBitrateID(c.BitrateID);
        // An empty active bitrate on an idle case clears the choice left by the previous case.
        data.SetActiveBitrate(c.PlayingAtUnknown ? "-1" : "", 0);
        if (c.PlayingAtUnknown)
            Play(0);
        else
            Send(reStopped);
        FList->RepaintVisibleItems();
        EXPECT_EQ(Bitrates(0), c.Items);
        // Playing at "-1" makes that entry chosen; otherwise the last item is current, e.g. "128
        // kbps" for filter ID 1.
        if (c.PlayingAtUnknown)
            EXPECT_EQ(Row(0).BitratesComboBox->ChosenText(), "-1");
        else
            EXPECT_EQ(Row(0).BitratesComboBox->currentIndex(), c.Items.size() - 1);
    }
}

// A choice made in row 0's chooser is stored as the station's active bitrate, both in the data and
// on the list's selection.
TEST_F(TStationRowTest, ChoosingABitrateStoresItWithTheStation)
{
    FList->SetActiveItemIndex(0);
    Row(0).BitratesComboBox->setCurrentIndex(0);
    EXPECT_EQ(FList->DBData()->GetActiveBitrate(0), "64");
    EXPECT_EQ(FList->SelectedItemActiveBitrate, "64");
    FList->RepaintVisibleItems();
    EXPECT_EQ(Row(0).BitratesComboBox->ChosenText(), "64");
    // The selection is the first catalogue station, ID 100.
    EXPECT_EQ(FList->SelectedItemEncodedID, TLumetraDBValueConverter::EncodeID(100));
}

// The button writes straight to the favourites data set; a repaint shows it checked, and a second
// click removes the station.
TEST_F(TStationRowTest, FavouriteToggleAddsAndRemovesTheStation)
{
    Row(0).MakeFavouriteButton->click();
    EXPECT_TRUE(TLumetraGlobalDBData::IsFavourite(100));
    EXPECT_EQ(FDataBases->FavouritesDB.RecordCount(), 1);
    FList->RepaintVisibleItems();
    EXPECT_TRUE(Row(0).MakeFavouriteButton->isChecked());
    Row(0).MakeFavouriteButton->click();
    EXPECT_FALSE(TLumetraGlobalDBData::IsFavourite(100));
}

// The names and the picture change from idle to playing to selected; the picture is hidden when
// the row neither plays nor records.
TEST_F(TStationRowTest, SkinNamesAndStatePictureFollowTheRowState)
{
    EXPECT_EQ(SkinDataName(Row(0).MakeFavouriteButton), "makefavourite_button");
    EXPECT_EQ(SkinDataName(Row(0).BitratesComboBox), "select_bitrate_combobox");
    EXPECT_TRUE(Row(0).StateImage->isHidden());
    Play(0);
    Send(rePlaying);
    EXPECT_EQ(SkinDataName(Row(0).MakeFavouriteButton), "makefavourite_button_playing");
    EXPECT_EQ(SkinDataName(Row(0).BitratesComboBox), "select_bitrate_playing_combobox");
    EXPECT_EQ(Row(0).StateImage->property("pictureName").toString(), "PlayingPicture");
    FList->SetActiveItemIndex(0);
    EXPECT_EQ(SkinDataName(Row(0).MakeFavouriteButton), "makefavourite_selected_button");
    EXPECT_EQ(Row(0).StateImage->property("pictureName").toString(), "PlayingSelectedPicture");
    Send(reRecordingStart, 2);
    // Recording replaces the playing picture while the row stays selected.
    EXPECT_EQ(Row(0).StateImage->property("pictureName").toString(), "RecSelectedPicture");
    Send(reStopped);
    EXPECT_TRUE(Row(0).StateImage->isHidden());
}

} // namespace
