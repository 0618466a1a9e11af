#include "ui/windows/TLumetraMainFormUnit.h"

#include <memory>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSizeGrip>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTest>

#include "TAudioTestFixture.h"
#include "TCatalogueFixture.h"
#include "TFixtureServer.h"
#include "audio/TRadioStreamThreadUnit.h"
#include "audio/TRadioStreamUnit.h"
#include "desktop/IPlayerControl.h"
#include "desktop/ISleepTimerClock.h"
#include "desktop/TSleepTimer.h"
#include "catalogue/TLumetraDBValueConverterUnit.h"
#include "catalogue/TLumetraFilesDataUnit.h"
#include "core/TLumetraRegistrySettingsUnit.h"
#include "support/TTestFiles.h"
#include "ui/lists/TFileListBoxUnit.h"
#include "catalogue/TLumetraUserStationsDataUnit.h"
#include "ui/controls/TLumetraTrayIconUnit.h"
#include "ui/controls/TRadiostationParamComboBoxUnit.h"
#include "ui/controls/TVolumeGaugeUnit.h"
#include "ui/lists/TLumetraListBoxUnit.h"
#include "ui/lists/TLumetraUserStationsListBoxUnit.h"
#include "core/LumetraMessages.h"
#include "core/TLumetraPathManagerUnit.h"
#include "core/TLumetraRegistrySettingsUnit.h"
#include "localization/LumetraLocalizationUnit.h"
#include "platform/shell/TApplicationVersion.h"
#include "support/TCaseName.h"
#include "ui/TLumetraMasterFormUnit.h"
#include "ui/windows/TLumetraAboutFormUnit.h"
#include "ui/windows/TLumetraSettingsFormUnit.h"
#include "ui/windows/TOwnerDrawPageControlUnit.h"
#include "ui/windows/TSkinCaptionBarUnit.h"
#include "ui/windows/TSkinSpeedButtonUnit.h"

namespace {

// The main window over a small catalogue, with the master form (audio engine, skins) behind it.
class TMainFormFixture : public TCatalogueFixture
{
protected:
    void SetUp() override
    {
        TCatalogueFixture::SetUp();
        WriteDefaultFiles();
        // A play finds no stream server at once instead of reaching out to the network.
        qputenv("KOLVENA_STREAM_HOST", "127.0.0.1:1");
    }

    void TearDown() override
    {
        FMainForm.reset();
        FMasterForm.reset();
        TCatalogueFixture::TearDown();
    }

    TLumetraMainForm& CreateForm()
    {
        FMasterForm = std::make_unique<TLumetraMasterForm>();
        FMainForm = std::make_unique<TLumetraMainForm>(FMasterForm.get());
        return *FMainForm;
    }

    void Send(std::uint32_t msg, WPARAM event, LPARAM argument = 0)
    {
        TMessage message{msg, event, argument, 0};
        FMainForm->HandleMessage(message);
    }

    // The same message through the window's handle, as the playback sends it.
    void SendThroughHandle(std::uint32_t msg, WPARAM event, LPARAM argument = 0)
    {
        SendMessage(FMainForm->MessageHandle(), msg, event, argument);
    }

    static QRect WorkArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    std::unique_ptr<TLumetraMasterForm> FMasterForm;
    std::unique_ptr<TLumetraMainForm> FMainForm;
};

// The state of a speed button: group index, down, allow-all-up.
struct TButtonState
{
    int GroupIndex;
    bool Down;
    bool AllowAllUp;

    bool operator==(const TButtonState&) const = default;
};

void PrintTo(const TButtonState& state, std::ostream* out)
{
    *out << "{group " << state.GroupIndex << (state.Down ? ", down" : ", up")
         << (state.AllowAllUp ? ", all up" : "") << "}";
}

TButtonState StateOf(const TSkinSpeedButton* button)
{
    return {button->GroupIndex(), button->Down(), button->AllowAllUp()};
}

struct TEvent
{
    std::uint32_t Msg;
    WPARAM Event;
    LPARAM Argument;
};

struct TPlaybackCase
{
    const char* Name;
    bool PressStopWhileConnecting; // the stop button shows its stopping state first
    std::vector<TEvent> Events;
    TButtonState Play;
    TButtonState Stop;
    TButtonState Record;
    TButtonState RecordMode;
};

void PrintTo(const TPlaybackCase& playbackCase, std::ostream* out)
{
    *out << playbackCase.Name;
}

const TButtonState KIdlePlay{0, false, true};
const TButtonState KPlaying{5, true, true};
const TButtonState KIdleStop{0, false, false};
const TButtonState KStopping{10, true, false};
const TButtonState KIdleRecord{0, false, true};
const TButtonState KRecording{7, true, true};
const TButtonState KIdleRecordMode{987, false, true};
const TButtonState KRecordingRecordMode{987, false, false};

class MainFormPlaybackEvents : public TMainFormFixture, public ::testing::WithParamInterface<TPlaybackCase>
{
};

INSTANTIATE_TEST_SUITE_P(
    Cases, MainFormPlaybackEvents,
    ::testing::Values(
        TPlaybackCase{"NothingYet", false, {}, KIdlePlay, KIdleStop, KIdleRecord, KIdleRecordMode},
        TPlaybackCase{"QueryPlayPressesPlay",
                      false,
                      {{WM_RADIO_STREAM_EVENT, reQueryPlay, 0}},
                      KPlaying,
                      KIdleStop,
                      KIdleRecord,
                      KIdleRecordMode},
        TPlaybackCase{"ASuccessfulPlayLeavesPlayPressed",
                      false,
                      {{WM_RADIO_STREAM_EVENT, reQueryPlay, 0},
                       {WM_RADIO_STREAM_EVENT, reConnectionStart, 0},
                       {WM_RADIO_STREAM_EVENT, reConnectionEnd, 0},
                       {WM_RADIO_STREAM_EVENT, reBuffering, 80},
                       {WM_RADIO_STREAM_EVENT, rePlaying, 0},
                       {WM_RADIO_STREAM_EVENT, reLinkState, 0},
                       {WM_RADIO_STREAM_EVENT, reReconnectCountdown, 4},
                       {WM_RADIO_STREAM_EVENT, reReconnectAttempt, 1},
                       {WM_RADIO_STREAM_EVENT, reError, seReconnectionFailed}},
                      KPlaying,
                      KIdleStop,
                      KIdleRecord,
                      KIdleRecordMode},
        TPlaybackCase{"StoppedReleasesPlayAndRecord",
                      false,
                      {{WM_RADIO_STREAM_EVENT, reQueryPlay, 0},
                       {WM_RADIO_STREAM_EVENT, reRecordingStart, 1},
                       {WM_RADIO_STREAM_EVENT, reStopped, 0}},
                      KIdlePlay,
                      KIdleStop,
                      {7, false, true},
                      KRecordingRecordMode},
        TPlaybackCase{"RecordingStartPressesRecordAndHoldsTheModeButton",
                      false,
                      {{WM_RADIO_STREAM_EVENT, reQueryPlay, 0}, {WM_RADIO_STREAM_EVENT, reRecordingStart, 3}},
                      KPlaying,
                      KIdleStop,
                      KRecording,
                      KRecordingRecordMode},
        TPlaybackCase{"RecordingEndReleasesBoth",
                      false,
                      {{WM_RADIO_STREAM_EVENT, reQueryPlay, 0},
                       {WM_RADIO_STREAM_EVENT, reRecordingStart, 2},
                       {WM_RADIO_STREAM_EVENT, reRecordingEnd, 0}},
                      KPlaying,
                      KIdleStop,
                      KIdleRecord,
                      KIdleRecordMode},
        TPlaybackCase{"AnAbortedConnectionReleasesStop",
                      true,
                      {{WM_RADIO_STREAM_EVENT, reConnectionEnd, 1}},
                      KIdlePlay,
                      KIdleStop,
                      KIdleRecord,
                      KIdleRecordMode},
        TPlaybackCase{"AConnectionThatWasNotAbortedKeepsStopPressed",
                      true,
                      {{WM_RADIO_STREAM_EVENT, reConnectionEnd, 0}},
                      KIdlePlay,
                      KStopping,
                      KIdleRecord,
                      KIdleRecordMode},
        TPlaybackCase{"FilePlayingPressesPlay",
                      false,
                      {{WM_AUDIO_FILE_EVENT, fePlaying, 0}},
                      KPlaying,
                      KIdleStop,
                      KIdleRecord,
                      KIdleRecordMode},
        TPlaybackCase{"FileStoppedReleasesPlay",
                      false,
                      {{WM_AUDIO_FILE_EVENT, fePlaying, 0}, {WM_AUDIO_FILE_EVENT, feStopped, 0}},
                      KIdlePlay,
                      KIdleStop,
                      KIdleRecord,
                      KIdleRecordMode},
        TPlaybackCase{"AFinishedFileLeavesPlayAsItIs",
                      false,
                      {{WM_AUDIO_FILE_EVENT, fePlaying, 0}, {WM_AUDIO_FILE_EVENT, feFinished, 0}},
                      KPlaying,
                      KIdleStop,
                      KIdleRecord,
                      KIdleRecordMode}),
    TCaseName());

// Each playback and file event leaves the transport buttons in their states.
TEST_P(MainFormPlaybackEvents, SetTheButtonStates)
{
    TLumetraMainForm& form = CreateForm();
    if (GetParam().PressStopWhileConnecting)
        form.StopButton->SetState(10, true);
    const QString path = QStringLiteral("/music/a.mp3");
    for (const TEvent& event : GetParam().Events) {
        // A file path or a play request is what the argument points to.
        const TPlayQueryRecord query = MakePlayQueryRecord(pqStationEncodedID, "5A67A8");
        LPARAM argument = event.Argument;
        if (event.Msg == WM_AUDIO_FILE_EVENT && event.Event == fePlaying)
            argument = reinterpret_cast<LPARAM>(path.utf16());
        if (event.Msg == WM_RADIO_STREAM_EVENT && event.Event == reQueryPlay)
            argument = reinterpret_cast<LPARAM>(&query);
        SendThroughHandle(event.Msg, event.Event, argument);
    }
    EXPECT_EQ(StateOf(form.PlayButton), GetParam().Play);
    EXPECT_EQ(StateOf(form.StopButton), GetParam().Stop);
    EXPECT_EQ(StateOf(form.RecordButton), GetParam().Record);
    EXPECT_EQ(StateOf(form.RecordModeButton), GetParam().RecordMode);
}

// While recording, both halves of the record button show the mode in effect as their hint, in the
// active language; the end of recording takes the hint away.
TEST_F(TMainFormFixture, RecordingHintNamesTheModeInEffect)
{
    TLumetraMainForm& form = CreateForm();
    const char* const keys[] = {"RecordHint_CurrentTrackFromBeginning_Text",
                                "RecordHint_CurrentTrackFromBeginningAndSoOn_Text",
                                "RecordHint_StreamFromNow_Text"};
    for (int mode = 1; mode <= 3; ++mode) {
        SCOPED_TRACE(mode);
        Send(WM_RADIO_STREAM_EVENT, reRecordingStart, mode);
        const QString expected = LocalizationManager->GetText(QString::fromLatin1(keys[mode - 1]));
        EXPECT_EQ(form.RecordButton->toolTip(), expected);
        EXPECT_EQ(form.RecordModeButton->toolTip(), expected);
        Send(WM_RADIO_STREAM_EVENT, reRecordingEnd, 0);
        EXPECT_TRUE(form.RecordButton->toolTip().isEmpty());
        EXPECT_TRUE(form.RecordModeButton->toolTip().isEmpty());
    }
}

// A stop forgets the station to resume at the next start; the stop that closing makes keeps it.
TEST_F(TMainFormFixture, StopForgetsTheStartUpStationExceptWhileClosing)
{
    TLumetraMainForm& form = CreateForm();
    TLumetraRegistrySettings::SetAutoPlayOnStartUpData(QStringLiteral("5A67A8"));
    Send(WM_RADIO_STREAM_EVENT, reStopped);
    EXPECT_EQ(TLumetraRegistrySettings::AutoPlayOnStartUpData(), QString());

    TLumetraRegistrySettings::SetAutoPlayOnStartUpData(QStringLiteral("5A67A8"));
    form.CloseMenuItem->trigger();
    ASSERT_TRUE(form.IsAlreadyClosing());
    Send(WM_RADIO_STREAM_EVENT, reStopped);
    EXPECT_EQ(TLumetraRegistrySettings::AutoPlayOnStartUpData(), QStringLiteral("5A67A8"));
}

// Clicking play while it is pressed stops and releases it; clicking stop with nothing connecting
// leaves stop up.
TEST_F(TMainFormFixture, PlayAndStopClicksWithoutAConnection)
{
    TLumetraMainForm& form = CreateForm();
    const TPlayQueryRecord query = MakePlayQueryRecord(pqStationEncodedID, "5A67A8");
    Send(WM_RADIO_STREAM_EVENT, reQueryPlay, reinterpret_cast<LPARAM>(&query));
    form.PlayButton->click();
    EXPECT_EQ(StateOf(form.PlayButton), KIdlePlay);
    form.StopButton->click();
    EXPECT_EQ(StateOf(form.StopButton), KIdleStop);
    // With nothing selected a click on play does nothing.
    form.PlayButton->click();
    EXPECT_EQ(StateOf(form.PlayButton), KIdlePlay);
}

void SendMouse(QWidget* widget, QEvent::Type type, Qt::MouseButton button)
{
    const QPointF inside(5, 5);
    QMouseEvent event(type, inside, widget->mapToGlobal(inside), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void SendCrossing(QWidget* widget, QEvent::Type type)
{
    if (type == QEvent::Enter) {
        QEnterEvent event(QPointF(5, 5), QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(widget, &event);
    } else {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(widget, &event);
    }
}

// While the left button is held on the record button, the record-mode button beside it shows pressed
// as long as the pointer stays on the record button; on release it follows the record button.
TEST_F(TMainFormFixture, RecordButtonAndItsModeButtonActAsOneSplitButton)
{
    TLumetraMainForm& form = CreateForm();
    form.show();
    SendMouse(form.RecordButton, QEvent::MouseButtonPress, Qt::LeftButton);
    EXPECT_TRUE(form.RecordModeButton->Down());
    SendCrossing(form.RecordButton, QEvent::Leave);
    EXPECT_FALSE(form.RecordModeButton->Down());
    SendCrossing(form.RecordButton, QEvent::Enter);
    EXPECT_TRUE(form.RecordModeButton->Down());
    SendMouse(form.RecordButton, QEvent::MouseButtonRelease, Qt::LeftButton);
    EXPECT_FALSE(form.RecordButton->Down()); // nothing plays, so nothing records
    EXPECT_FALSE(form.RecordModeButton->Down());
    // Without the left button held, crossing the record button leaves the mode button alone.
    SendCrossing(form.RecordButton, QEvent::Enter);
    EXPECT_FALSE(form.RecordModeButton->Down());
}

// A left press on the record-mode button opens the record-mode menu below it and keeps the button
// pressed until the menu closes elsewhere; another button releases a pressed mode button.
TEST_F(TMainFormFixture, RecordModeButtonOpensItsMenu)
{
    // At the work area's top-left the menu has the room to open where it is asked to.
    TLumetraRegistrySettings::SetFormPositionX(WorkArea().x());
    TLumetraRegistrySettings::SetFormPositionY(WorkArea().y());
    TLumetraMainForm& form = CreateForm();
    form.show();
    QCursor::setPos(form.mapToGlobal(QPoint(200, 300)));
    SendMouse(form.RecordModeButton, QEvent::MouseButtonPress, Qt::LeftButton);
    EXPECT_TRUE(form.RecordModeButton->Down());
    ASSERT_TRUE(form.RecordModeButtonPopupMenu->isVisible());
    const QPoint buttonTopLeft = form.RecordModeButton->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(form.RecordModeButtonPopupMenu->pos(),
              QPoint(buttonTopLeft.x(), buttonTopLeft.y() + form.RecordButton->height() - 2));
    form.StreamFromNowMenuItem->trigger();
    form.RecordModeButtonPopupMenu->hide();
    EXPECT_FALSE(form.RecordModeButton->Down());
    EXPECT_TRUE(form.StreamFromNowMenuItem->isChecked());

    form.RecordModeButton->SetDown(true);
    SendMouse(form.RecordModeButton, QEvent::MouseButtonPress, Qt::RightButton);
    EXPECT_FALSE(form.RecordModeButton->Down());
    EXPECT_FALSE(form.RecordModeButtonPopupMenu->isVisible());
}

struct TPlaceFormCase
{
    const char* Name;
    bool HasStoredPlace;
    QPoint StoredOffset; // from the work area's top-left
    int StoredHeight;
    bool ExpectStoredPlace;
};

void PrintTo(const TPlaceFormCase& placeCase, std::ostream* out)
{
    *out << placeCase.Name;
}

class MainFormPlace : public TMainFormFixture, public ::testing::WithParamInterface<TPlaceFormCase>
{
};

INSTANTIATE_TEST_SUITE_P(
    Cases, MainFormPlace,
    ::testing::Values(TPlaceFormCase{"FirstStart", false, {}, 514, false},
                      TPlaceFormCase{"StoredInside", true, {10, 20}, 400, true},
                      TPlaceFormCase{"StoredHalfOffTheRight", true, {600, 20}, 400, false},
                      TPlaceFormCase{"StoredAboveTheTop", true, {10, -50}, 514, false},
                      TPlaceFormCase{"StoredTooLow", true, {10, 300}, 514, false},
                      TPlaceFormCase{"StoredHeightBelowTheMinimum", true, {10, 20}, 100, true}),
    TCaseName());

// The window comes back where it was when that place lies wholly in the work area, and otherwise
// stands in the work area's bottom-right corner; it is always 373 wide.
TEST_P(MainFormPlace, KeepsAStoredPlaceOnlyInsideTheWorkArea)
{
    const QRect workArea = WorkArea();
    ASSERT_GE(workArea.width(), 700);
    ASSERT_GE(workArea.height(), 600);
    if (GetParam().HasStoredPlace) {
        TLumetraRegistrySettings::SetFormPositionX(workArea.x() + GetParam().StoredOffset.x());
        TLumetraRegistrySettings::SetFormPositionY(workArea.y() + GetParam().StoredOffset.y());
        TLumetraRegistrySettings::SetFormHeight(GetParam().StoredHeight);
    }
    TLumetraMainForm& form = CreateForm();
    const int height = std::max(300, GetParam().StoredHeight);
    const QRect expected =
        GetParam().ExpectStoredPlace
            ? QRect(workArea.topLeft() + GetParam().StoredOffset, QSize(373, height))
            : QRect(workArea.right() + 1 - 373, workArea.bottom() + 1 - height, 373, height);
    EXPECT_EQ(form.geometry(), expected);
    EXPECT_EQ(form.minimumWidth(), 373);
    EXPECT_EQ(form.maximumWidth(), 373);
    EXPECT_EQ(form.minimumHeight(), 300);
}

// The first start stores the bottom-right place; once the window exists, moves and resizes are stored.
TEST_F(TMainFormFixture, StoresItsPlaceAndHeight)
{
    const QRect workArea = WorkArea();
    TLumetraMainForm& form = CreateForm();
    EXPECT_EQ(TLumetraRegistrySettings::FormPositionX(), workArea.right() + 1 - 373);
    EXPECT_EQ(TLumetraRegistrySettings::FormPositionY(), workArea.bottom() + 1 - 514);
    EXPECT_EQ(TLumetraRegistrySettings::FormHeight(), 514);
    form.show();
    form.setGeometry(workArea.x() + 15, workArea.y() + 25, 373, 450);
    QCoreApplication::processEvents();
    EXPECT_EQ(TLumetraRegistrySettings::FormPositionX(), workArea.x() + 15);
    EXPECT_EQ(TLumetraRegistrySettings::FormPositionY(), workArea.y() + 25);
    EXPECT_EQ(TLumetraRegistrySettings::FormHeight(), 450);
}

QStringList VisibleItems(const QMenu& menu)
{
    QStringList items;
    for (const QAction* item : menu.actions())
        if (item->isVisible())
            items << (item->isSeparator() ? QStringLiteral("-") : item->text());
    return items;
}

QString Text(const char* key)
{
    return LocalizationManager->GetText(QString::fromLatin1(key));
}

// The system menu offers "hide" while the window is visible and "show" while it is hidden, then the
// same seven items, without dividers.
TEST_F(TMainFormFixture, SystemMenuShowsHideOrShowThenTheSameItems)
{
    TLumetraMainForm& form = CreateForm();
    const QStringList rest = {Text("SystemMenu_UpdateMenuItem_Caption"),
                              Text("SystemMenu_UpdateStationsDBMenuItem_Caption"),
                              Text("SystemMenu_OptionsMenuItem_Caption"),
                              Text("SystemMenu_MusicFolderMenuItem_Caption"),
                              Text("SystemMenu_AboutLumetraMenuItem_Caption"),
                              Text("SystemMenu_SleepTimerMenuItem_Caption"),
                              Text("SystemMenu_CloseMenuItem_Caption")};
    form.show();
    form.SystemMenuPopupEvent();
    EXPECT_EQ(VisibleItems(*form.SystemMenu),
              QStringList{Text("SystemMenu_HideMainFormItem_Caption")} + rest);
    form.hide();
    form.SystemMenuPopupEvent();
    EXPECT_EQ(VisibleItems(*form.SystemMenu),
              QStringList{Text("SystemMenu_ShowMainFormItem_Caption")} + rest);
    // The hide and show items do what they say.
    form.ShowMainFormMenuItem->trigger();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.CloseMenuItem->shortcut(), QKeySequence(QStringLiteral("Alt+F4")));
}

// The options and about items open their windows; hiding the main window takes the open ones along and
// showing it brings back just those.
TEST_F(TMainFormFixture, AboutAndSettingsWindowsOpenFromTheMenuAndHideAndComeBackWithTheWindow)
{
    TLumetraMainForm& form = CreateForm();
    TLumetraAboutForm about;
    TLumetraSettingsForm settings(FMasterForm.get());
    form.AboutForm = &about;
    form.SettingsForm = &settings;
    form.show();
    for (const bool isAboutOpen : {false, true}) {
        for (const bool isSettingsOpen : {false, true}) {
            SCOPED_TRACE(testing::Message() << "about " << isAboutOpen << ", settings " << isSettingsOpen);
            about.hide();
            settings.hide();
            if (isAboutOpen)
                form.AboutLumetraMenuItem->trigger();
            if (isSettingsOpen)
                form.OptionsMenuItem->trigger();
            EXPECT_EQ(about.isVisible(), isAboutOpen);
            EXPECT_EQ(settings.isVisible(), isSettingsOpen);

            form.hide();
            EXPECT_FALSE(about.isVisible());
            EXPECT_FALSE(settings.isVisible());
            EXPECT_EQ(about.ShowWithMainForm, isAboutOpen);
            EXPECT_EQ(settings.ShowWithMainForm, isSettingsOpen);

            form.show();
            EXPECT_EQ(about.isVisible(), isAboutOpen);
            EXPECT_EQ(settings.isVisible(), isSettingsOpen);
            EXPECT_FALSE(about.ShowWithMainForm);
            EXPECT_FALSE(settings.ShowWithMainForm);
        }
    }
    form.AboutForm = nullptr;
    form.SettingsForm = nullptr;
}

// The caption's close button keeps the program running; the menu's close item ends it once.
TEST_F(TMainFormFixture, TheCaptionCloseButtonKeepsTheProgramAndTheMenuEndsIt)
{
    TLumetraMainForm& form = CreateForm();
    FMasterForm->show();
    form.show();
    form.CaptionBar->findChild<QPushButton*>(QStringLiteral("close_stdbutton"))->click();
    EXPECT_FALSE(form.IsAlreadyClosing());
    EXPECT_TRUE(FMasterForm->isVisible());
    // Hidden to the tray, or minimised where there is no tray.
    EXPECT_TRUE(!form.isVisible() || form.isMinimized());

    form.CloseMenuItem->trigger();
    EXPECT_TRUE(form.IsAlreadyClosing());
    EXPECT_FALSE(FMasterForm->isVisible());
    // A second close request is refused.
    form.show();
    EXPECT_FALSE(form.close());
}

// The controls stand where the window's design puts them.
TEST_F(TMainFormFixture, ConstructionPlacesTheControls)
{
    TLumetraMainForm& form = CreateForm();
    form.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Kolvena %1.%2")
                                      .arg(GetApplicationVersion().Major)
                                      .arg(GetApplicationVersion().Minor));
    EXPECT_EQ(form.CaptionBar->Caption(), form.windowTitle());
    EXPECT_EQ(form.TopControlsPanel->height(), 35);
    EXPECT_EQ(form.BottomControlsPanel->height(), 59);
    EXPECT_EQ(form.BottomControlsPanel->geometry().bottom(), form.height() - 1);

    // Play, stop and record 1 pixel apart; the record-mode button touches the record button.
    EXPECT_EQ(form.PlayButton->geometry(), QRect(0, 2, 38, 31));
    EXPECT_EQ(form.StopButton->x(), form.PlayButton->x() + form.PlayButton->width() + 1);
    EXPECT_EQ(form.RecordButton->x(), form.StopButton->x() + form.StopButton->width() + 1);
    EXPECT_EQ(form.RecordModeButton->x(), form.RecordButton->x() + form.RecordButton->width());
    EXPECT_EQ(form.RecordModeButton->size(), QSize(15, 31));
    for (const TSkinSpeedButton* button : {form.StopButton, form.RecordButton, form.RecordModeButton})
        EXPECT_EQ(button->y(), form.PlayButton->y());

    // The title edit spans the three filter boxes' row above it.
    EXPECT_EQ(form.TitleEdit->geometry(), QRect(6, 5, 351, 19));

    // Without a window manager's frame, the height changes through the grip in the bottom-right corner.
    const auto* grip = form.BottomControlsPanel->findChild<QSizeGrip*>();
    ASSERT_NE(grip, nullptr);
    EXPECT_EQ(grip->mapTo(&form, grip->rect().bottomRight()), QPoint(form.width() - 1, form.height() - 1));
    EXPECT_LE(grip->mapTo(&form, QPoint(0, 0)).x(), form.width() - 16);
    EXPECT_GE(grip->mapTo(&form, QPoint(0, 0)).x(), form.TitleEdit->geometry().right() + 1);

    ASSERT_EQ(form.MainPageControl->count(), 5);
    const QWidget* sheets[] = {form.RadioTabSheet, form.UserStationsTabSheet, form.FavouritesTabSheet,
                               form.HistoryTabSheet, form.RecordedTabSheet};
    for (int index = 0; index < 5; ++index) {
        EXPECT_EQ(form.MainPageControl->widget(index), sheets[index]);
        // Each sheet holds its list's frame: the box for the rows, and the scroll bar at its right.
        const auto* scrollBox = sheets[index]->findChild<QWidget*>(QStringLiteral("radio_scrollbox"));
        const auto* scrollBar = sheets[index]->findChild<QScrollBar*>(QStringLiteral("radio_scrollbar"));
        ASSERT_TRUE(scrollBox && scrollBar) << index;
        if (!sheets[index]->isVisible())
            continue; // a hidden sheet is laid out when it is shown
        EXPECT_EQ(scrollBox->x(), 0);
        EXPECT_LT(scrollBox->geometry().right(), scrollBar->x());
        EXPECT_EQ(scrollBar->geometry().right(), sheets[index]->width() - 1 - 3);
    }
    EXPECT_EQ(form.MainPageControl->TabBar()->height(), 26);

    // The record-mode menu starts with its first item chosen; one item is chosen at a time.
    EXPECT_TRUE(form.CurrentTrackFromBeginningMenuItem->isChecked());
    form.StreamFromNowMenuItem->trigger();
    EXPECT_EQ(form.RecordModeActionGroup->checkedAction(), form.StreamFromNowMenuItem);
    EXPECT_FALSE(form.CurrentTrackFromBeginningMenuItem->isChecked());
}

// One menu serves every list: its items in their fixed order, the edit item before the delete item.
TEST_F(TMainFormFixture, ListMenuHoldsItsItemsInOrder)
{
    TLumetraMainForm& form = CreateForm();
    const QList<QAction*> expected = {form.PlayMenuItem,
                                      form.StopMenuItem,
                                      form.AddToFavouritesMenuItem,
                                      form.RemoveFromFavouritesMenuItem,
                                      form.FavHistDividerMenuItem,
                                      form.RemoveFromHistoryMenuItem,
                                      form.ClearHistoryMenuItem,
                                      form.EditUserStationMenuItem,
                                      form.DeleteUserStationMenuItem,
                                      form.CopyDividerMenuItem,
                                      form.CopyTitleMenuItem,
                                      form.CopyTagsMenuItem,
                                      form.PlayFileDividerMenuItem,
                                      form.FileLocationMenuItem,
                                      form.DeleteFileMenuItem};
    EXPECT_EQ(form.ListBoxPopupMenu->actions(), expected);
    // The lists find the items by their names.
    for (const QAction* item : expected)
        EXPECT_EQ(form.ListBoxPopupMenu->findChild<QAction*>(item->objectName()), item)
            << item->objectName().toStdString();
    EXPECT_EQ(form.PlayMenuItem->objectName(), QStringLiteral("PlayMenuItem"));
    EXPECT_EQ(form.EditUserStationMenuItem->text(), Text("ListBoxMenu_EditUserStationItem_Caption"));
}

// A language change gives every text of the window in the new language (also the hint of a recording
// under way), and in both languages the five tabs fit the window's width with room for their
// captions. The window is saved as a picture in each language.
TEST_F(TMainFormFixture, TextsFollowTheLanguageAndTheTabsFitInBoth)
{
    LocalizationManager = std::make_unique<TLumetraLocalizationManager>(
        qEnvironmentVariable("KOLVENA_SOURCE_DIR") + "/resources/Lang");
    LocalizationManager->SetActiveLCID(0);
    TLumetraMainForm& form = CreateForm();
    form.show();
    SetBroadcastToFormsHook([&form](TMessage& message) { form.HandleMessage(message); });
    const QString outputFolder = QDir::currentPath() + "/output/TLumetraMainFormUnitTest";
    QDir().mkpath(outputFolder);
    // The hint of a recording under way follows the language too.
    Send(WM_RADIO_STREAM_EVENT, reRecordingStart, 2);
    for (const auto& [lcid, name] : {std::pair{0u, "ru"}, std::pair{1033u, "en"}}) {
        SCOPED_TRACE(name);
        LocalizationManager->SetActiveLCID(lcid);
        QCoreApplication::processEvents();
        EXPECT_EQ(form.CloseMenuItem->text(), Text("SystemMenu_CloseMenuItem_Caption"));
        EXPECT_EQ(form.StreamFromNowMenuItem->text(), Text("RecordMenu_StreamFromNowMenuItem_Caption"));
        EXPECT_EQ(form.SleepTimerMenuItem->text(), Text("SystemMenu_SleepTimerMenuItem_Caption"));
        EXPECT_EQ(form.SleepTimer90MenuItem->text(), Text("SleepTimerMenu_90MinutesItem_Caption"));
        EXPECT_EQ(form.MainPageControl->tabText(4), Text("MP3Tab_WidthString"));
        EXPECT_EQ(form.RecordButton->toolTip(), Text("RecordHint_CurrentTrackFromBeginningAndSoOn_Text"));
        const QTabBar* tabBar = form.MainPageControl->TabBar();
        EXPECT_LE(tabBar->tabRect(4).right(), form.width() - 1);
        for (int index = 0; index < 5; ++index)
            EXPECT_GE(tabBar->tabRect(index).width(),
                      tabBar->fontMetrics().horizontalAdvance(form.TabCaption(index)) + 10)
                << index;
        form.grab().save(outputFolder + "/main-window-" + name + ".png");
    }
    EXPECT_EQ(form.CloseMenuItem->text(), QStringLiteral("Quit"));
    SetBroadcastToFormsHook(nullptr);
}

struct TTabCase
{
    const char* Name;
    int Tab;
    bool CountriesAndGenres;
    bool Third;
};

void PrintTo(const TTabCase& tabCase, std::ostream* out)
{
    *out << tabCase.Name;
}

class MainFormTabs : public TMainFormFixture, public ::testing::WithParamInterface<TTabCase>
{
};

INSTANTIATE_TEST_SUITE_P(Cases, MainFormTabs,
                         ::testing::Values(TTabCase{"AllStations", 0, true, true},
                                           TTabCase{"MyStations", 1, false, false},
                                           TTabCase{"Favourites", 2, true, true},
                                           TTabCase{"History", 3, true, true},
                                           TTabCase{"MP3", 4, false, true}),
                         TCaseName());

// A tab change enables the filter boxes that the tab's list uses and binds them to that list alone.
TEST_P(MainFormTabs, EnableTheFilterBoxesOfTheShownList)
{
    TLumetraMainForm& form = CreateForm();
    form.show();
    form.MainPageControl->setCurrentIndex(GetParam().Tab == 0 ? 4 : 0);
    form.MainPageControl->setCurrentIndex(GetParam().Tab);
    EXPECT_EQ(form.CountriesComboBox->isEnabled(), GetParam().CountriesAndGenres);
    EXPECT_EQ(form.GenresComboBox->isEnabled(), GetParam().CountriesAndGenres);
    EXPECT_EQ(form.BitratesComboBox->isEnabled(), GetParam().Third);
    EXPECT_EQ(form.RadioListBox->Activated(), GetParam().Tab == 0);
    EXPECT_EQ(form.FavouritesListBox->Activated(), GetParam().Tab == 2);
    EXPECT_EQ(form.HistoryListBox->Activated(), GetParam().Tab == 3);
    EXPECT_EQ(form.RecordedListBox->Activated(), GetParam().Tab == 4);
    EXPECT_EQ(form.UserStationsListBox->Activated(), GetParam().Tab == 1);
}

// The window hands every playback and file event on to the station lists and the tray icon.
TEST_F(TMainFormFixture, HandsPlaybackEventsOnToTheListsAndTheTray)
{
    TLumetraMainForm& form = CreateForm();
    const QString id = TLumetraDBValueConverter::EncodeID(103);
    const TPlayQueryRecord query = MakePlayQueryRecord(pqStationEncodedID, id.toUtf8());
    SendThroughHandle(WM_RADIO_STREAM_EVENT, reQueryPlay, reinterpret_cast<LPARAM>(&query));
    SendThroughHandle(WM_RADIO_STREAM_EVENT, rePlaying);
    for (const TLumetraCustomListBox* list : {static_cast<TLumetraCustomListBox*>(form.RadioListBox),
                                              static_cast<TLumetraCustomListBox*>(form.FavouritesListBox),
                                              static_cast<TLumetraCustomListBox*>(form.HistoryListBox)}) {
        EXPECT_EQ(list->PlayingStationEncodedID, id);
        EXPECT_EQ(list->PlayingPanelState.State, psPlaying);
    }
    EXPECT_EQ(form.LumetraTrayIcon->IconIndex(), TLumetraTrayIcon::tpPlaying);
    SendThroughHandle(WM_RADIO_STREAM_EVENT, reStopped);
    EXPECT_TRUE(form.HistoryListBox->PlayingStationEncodedID.isEmpty());
    EXPECT_EQ(form.LumetraTrayIcon->IconIndex(), TLumetraTrayIcon::tpIdle);
    const QString path = QStringLiteral("/music/Artist - Title.mp3");
    SendThroughHandle(WM_AUDIO_FILE_EVENT, fePlaying, reinterpret_cast<LPARAM>(path.utf16()));
    EXPECT_EQ(form.LumetraTrayIcon->IconIndex(), TLumetraTrayIcon::tpPlaying);
    EXPECT_EQ(form.LumetraTrayIcon->toolTip(), QStringLiteral("Artist - Title"));
    EXPECT_EQ(form.RecordedListBox->PlayingFilePath, path);
}

// The play button plays the station selected in the shown list, which goes to the history and is
// stored to resume at the next start.
TEST_F(TMainFormFixture, PlayButtonPlaysTheSelectedStation)
{
    TLumetraMainForm& form = CreateForm();
    form.show();
    form.PlayButton->click();
    EXPECT_EQ(StateOf(form.PlayButton), KIdlePlay) << "nothing selected";
    form.RadioListBox->SetActiveItemIndex(1);
    form.RadioListBox->RepaintVisibleItems();
    form.PlayButton->click();
    EXPECT_EQ(StateOf(form.PlayButton), KPlaying);
    EXPECT_EQ(TLumetraRegistrySettings::AutoPlayOnStartUpData(), TLumetraDBValueConverter::EncodeID(101));
    EXPECT_EQ(TLumetraRegistrySettings::AutoPlayOnStartUpTabSheet(), 0);
    ASSERT_EQ(form.DataBases().HistoryDB.RecordCount(), 1);
}

struct TResumeCase
{
    const char* Name;
    int StoredTab;
    int StoredStation;
    int ExpectedTab;   // the tab shown after the start
    int ExpectedIndex; // the active row of its list; -1 when nothing plays
    bool IsAutoPlayOn = true; // the settings' auto-play on start-up
};

void PrintTo(const TResumeCase& resumeCase, std::ostream* out)
{
    *out << resumeCase.Name;
}

class MainFormResume : public TMainFormFixture, public ::testing::WithParamInterface<TResumeCase>
{
};

INSTANTIATE_TEST_SUITE_P(Cases, MainFormResume,
                         ::testing::Values(TResumeCase{"AllStations", 0, 104, 0, 4},
                                           TResumeCase{"Favourites", 2, 103, 2, 1},
                                           TResumeCase{"History", 3, 102, 3, 0},
                                           TResumeCase{"NoLongerAFavourite", 2, 100, 0, -1},
                                           TResumeCase{"StoppedBeforeTheEnd", 0, 0, 0, -1},
                                           TResumeCase{"AutoPlayTurnedOff", 2, 103, 0, -1, false}),
                         TCaseName());

// The start resumes the station that played when the program ended, on its tab; a station no longer
// in its list, none stored, or auto-play turned off in the settings plays nothing.
TEST_P(MainFormResume, PlaysTheStoredStationOnItsTab)
{
    const auto& stations = DefaultStations();
    WriteFavourites({stations[3], stations[5]}); // the newest favourite comes first
    WriteHistory({{stations[2], 46000.5}});
    TLumetraRegistrySettings::SetAutoPlayOnStartUp(GetParam().IsAutoPlayOn);
    TLumetraRegistrySettings::SetAutoPlayOnStartUpTabSheet(static_cast<std::uint8_t>(GetParam().StoredTab));
    TLumetraRegistrySettings::SetAutoPlayOnStartUpData(
        GetParam().StoredStation ? TLumetraDBValueConverter::EncodeID(GetParam().StoredStation) : QString());
    TLumetraMainForm& form = CreateForm();
    EXPECT_EQ(form.MainPageControl->currentIndex(), GetParam().ExpectedTab);
    const bool plays = GetParam().ExpectedIndex >= 0;
    EXPECT_EQ(StateOf(form.PlayButton), plays ? KPlaying : KIdlePlay);
    if (plays) {
        const TLumetraCustomListBox* list = GetParam().ExpectedTab == 2 ? form.FavouritesListBox
                                            : GetParam().ExpectedTab == 3
                                                ? static_cast<TLumetraCustomListBox*>(form.HistoryListBox)
                                                : form.RadioListBox;
        EXPECT_EQ(list->ActiveItemIndex(), GetParam().ExpectedIndex);
        EXPECT_EQ(list->PlayingStationEncodedID,
                  TLumetraDBValueConverter::EncodeID(GetParam().StoredStation));
    }
}

// The volume starts from the setting, never above full volume, and every change is stored.
TEST_F(TMainFormFixture, VolumeStartsFromTheSettingAndIsStored)
{
    TLumetraRegistrySettings::SetVolume(150);
    TLumetraMainForm& form = CreateForm();
    EXPECT_EQ(form.VolumeGauge->Value(), 130);
    form.VolumeGauge->SetValue(65);
    EXPECT_EQ(TLumetraRegistrySettings::Volume(), 65);
}

// The list menu shows the items of the list whose row it was opened on.
TEST_F(TMainFormFixture, ListMenuShowsTheItemsOfTheRowsList)
{
    WriteHistory({{DefaultStations()[2], 46000.5}});
    TLumetraMainForm& form = CreateForm();
    form.show();
    auto visibleFor = [&form](TLumetraCustomListBox* list) {
        form.ListBoxPopupMenu->setProperty("popupComponent",
                                           QVariant::fromValue<QObject*>(list->ActualItems()[0]));
        form.ListBoxPopupMenuPopupEvent();
        QStringList visible;
        for (const QAction* item : form.ListBoxPopupMenu->actions())
            if (item->isVisible())
                visible << item->objectName();
        return visible;
    };
    const QStringList stationItems = {"PlayMenuItem", "AddToFavouritesMenuItem", "CopyDividerMenuItem",
                                      "CopyTitleMenuItem"};
    EXPECT_EQ(visibleFor(form.RadioListBox), stationItems);
    form.MainPageControl->setCurrentIndex(TLumetraMainForm::tiHistory);
    const QStringList historyItems = visibleFor(form.HistoryListBox);
    EXPECT_TRUE(historyItems.contains("RemoveFromHistoryMenuItem")) << historyItems.join(' ').toStdString();
    EXPECT_TRUE(historyItems.contains("ClearHistoryMenuItem"));
}

// A file the recorder saves is listed first in the MP3 tab; deleting it asks in the skinned message box
// and deletes only on OK.
TEST_F(TMainFormFixture, RecordedFileIsListedAndItsDeletionAsksFirst)
{
    const QString older = TLumetraRegistrySettings::MusicFolder() + "Older.mp3";
    ASSERT_TRUE(WriteTestFile(older, "x"));
    TLumetraMainForm& form = CreateForm();
    form.show();
    form.MainPageControl->setCurrentIndex(TLumetraMainForm::tiRecorded);
    const QString saved = TLumetraRegistrySettings::MusicFolder() + "Station/Artist - Title.mp3";
    ASSERT_TRUE(WriteTestFile(saved, "x"));
    TRadioStream::OnSave(saved);
    TFileListBox& list = *form.RecordedListBox;
    QElapsedTimer timer;
    timer.start();
    while (list.Data()->FilesFilter().IsScheduled() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(list.ItemsCount(), 2);
    EXPECT_EQ(list.ItemPath(0), saved);

    for (const QMessageBox::StandardButton answer : {QMessageBox::Cancel, QMessageBox::Ok}) {
        QString question;
        QTimer::singleShot(0, [&question, answer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            question = box->text();
            box->button(answer)->click();
        });
        form.ListBoxPopupMenu->setProperty("popupComponent",
                                           QVariant::fromValue<QObject*>(list.ActualItems()[0]));
        form.ListBoxPopupMenuItemClickEvent(form.DeleteFileMenuItem);
        EXPECT_EQ(question, QStringLiteral("Удалить файл с диска безвозвратно?\nArtist - Title.mp3"));
        EXPECT_EQ(QFileInfo::exists(saved), answer == QMessageBox::Cancel);
    }
}

// A sleep timer's clock that the test runs out by hand.
struct TManualClock
{
    std::chrono::minutes Duration{0};
    std::function<void()> Expired;
};

class TManualSleepTimerClock : public ISleepTimerClock
{
public:
    explicit TManualSleepTimerClock(TManualClock& clock) : FClock(clock) {}
    void Start(std::chrono::minutes duration, std::function<void()> expired) override
    {
        FClock.Duration = duration;
        FClock.Expired = std::move(expired);
    }
    void Cancel() override { FClock = {}; }

private:
    TManualClock& FClock;
};

// The sleep timer of the system menu (which the tray opens too) waits as long as its checked item says;
// when the time has run out the player stops as the stop button stops it, saving the recording, and the
// menu shows the timer off again.
TEST_F(TMainFormFixture, SleepTimerStopsThePlayerAndSavesTheRecording)
{
    using namespace std::chrono_literals;
    TFixtureServer server;
    ASSERT_TRUE(server.Start()) << server.ErrorText().toStdString();
    QByteArray frames;
    for (int i = 0; i < 400; ++i)
        frames += Mp3Frame();
    ASSERT_TRUE(server.WriteFile(QStringLiteral("streams/silence.mp3"), frames));
    const QString musicFolder = FEnvironment.Root() + QStringLiteral("/Music/");
    TLumetraRegistrySettings::SetMusicFolder(musicFolder);
    // The recording buffer is made once per process, in the user folder of the first window: here.
    TRadioStream::Finalize();
    TLumetraMainForm& form = CreateForm();
    TManualClock clock;
    form.SleepTimer().SetClock(std::make_unique<TManualSleepTimerClock>(clock));
    form.SystemMenuPopupEvent();
    EXPECT_TRUE(form.SleepTimerMenuItem->isVisible());
    EXPECT_EQ(form.SleepTimerMenuItem->menu(), form.SleepTimerMenu);
    EXPECT_TRUE(form.SleepTimerOffMenuItem->isChecked());

    const struct
    {
        QAction* Item;
        std::chrono::minutes Duration;
    } choices[] = {{form.SleepTimer60MenuItem, 60min},
                   {form.SleepTimer90MenuItem, 90min},
                   {form.SleepTimerOffMenuItem, 0min},
                   {form.SleepTimer30MenuItem, 30min},
                   {form.SleepTimer15MenuItem, 15min}};
    for (const auto& choice : choices) {
        SCOPED_TRACE(choice.Item->objectName().toStdString());
        choice.Item->trigger();
        EXPECT_TRUE(choice.Item->isChecked());
        EXPECT_EQ(clock.Duration, choice.Duration);
        EXPECT_EQ(form.SleepTimer().Duration(), choice.Duration);
        EXPECT_EQ(bool(clock.Expired), choice.Duration != 0min);
    }

    form.PlayerControl().OpenStreamAddress(server.URL(QStringLiteral("/stream/silence.mp3?name=Sleepy")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return form.LumetraTrayIcon->IconIndex() == TLumetraTrayIcon::tpPlaying; }, 20000));
    form.StreamFromNowMenuItem->setChecked(true);
    form.RecordButtonClick();
    ASSERT_TRUE(form.RecordButton->Down());
    const std::uint64_t recordingStart = TRadioStream::EndPosition();
    ASSERT_TRUE(QTest::qWaitFor([&] { return TRadioStream::EndPosition() > recordingStart + 8000; }, 20000));

    ASSERT_TRUE(clock.Expired);
    clock.Expired();
    EXPECT_FALSE(form.RecordButton->Down());
    EXPECT_EQ(form.PlayButton->GroupIndex(), 0);
    EXPECT_EQ(TRadioStreamThread::Channel(), 0u);
    EXPECT_TRUE(form.SleepTimerOffMenuItem->isChecked());
    EXPECT_EQ(form.SleepTimer().Duration(), 0min);
    const QStringList saved = QDir(musicFolder + QStringLiteral("Sleepy")).entryList(QDir::Files);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_TRUE(saved.first().startsWith(QStringLiteral("Sleepy @ "))) << saved.first().toStdString();
}

// A music folder applied in the settings window moves the MP3 tab to it; applying the same folder again
// leaves the list as it is.
TEST_F(TMainFormFixture, TheMusicFolderAppliedInTheSettingsMovesTheMP3List)
{
    const QString chosen = FEnvironment.Root() + "/Chosen";
    ASSERT_TRUE(WriteTestFile(chosen + "/Station/Artist - Title.mp3", "x"));
    TLumetraMainForm& form = CreateForm();
    TLumetraSettingsForm settings(FMasterForm.get());
    settings.OnBrowseForFolder = [&chosen](const QString&, const QString&) { return chosen; };
    settings.show();

    settings.MusicFolderEditButtonClick();
    settings.ApplySettings();

    const TLumetraFilesData* moved = form.RecordedListBox->Data();
    EXPECT_EQ(moved->FilePath(), chosen + "/");
    EXPECT_EQ(moved->FullFilesData().size(), 1u);
    settings.MusicFolderEditButtonClick();
    settings.ApplySettings();
    EXPECT_EQ(form.RecordedListBox->Data(), moved);
}

// My stations: a double click plays the row's address as it stands (no playlist, no history entry),
// the stream thread reports it back as that address, and it is stored to resume on its tab. After a
// filter run that leaves no active row, Enter plays the stream selected last; the play button plays
// the active row.
TEST_F(TMainFormFixture, PlaysAUserStationByItsAddress)
{
    WriteUserStations({{"Radio One", "http://127.0.0.1:1/one"}, {"Jazz", "http://127.0.0.1:1/jazz"}});
    TLumetraMainForm& form = CreateForm();
    form.show();
    form.MainPageControl->setCurrentIndex(TLumetraMainForm::tiUserStations);
    TLumetraUserStationsListBox* list = form.UserStationsListBox;
    QTest::mouseClick(list->ActualItems()[1], Qt::LeftButton);
    QTest::mouseDClick(list->ActualItems()[1], Qt::LeftButton);
    EXPECT_EQ(list->PlayingStreamURL, "http://127.0.0.1:1/jazz");
    EXPECT_EQ(TLumetraRegistrySettings::AutoPlayOnStartUpData(), "http://127.0.0.1:1/jazz");
    EXPECT_EQ(TLumetraRegistrySettings::AutoPlayOnStartUpTabSheet(), 1);
    EXPECT_TRUE(form.RadioListBox->PlayingStationEncodedID.isEmpty());
    EXPECT_EQ(form.DataBases().HistoryDB.RecordCount(), 0);

    form.StopButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(list->PlayingStreamURL.isEmpty(), 10000);
    form.TitleEdit->setText("radio");
    QTRY_VERIFY_WITH_TIMEOUT(!list->DBData()->UserStationsFilter().IsScheduled(), 10000);
    ASSERT_EQ(list->ActiveItemIndex(), -1);
    QTest::keyClick(list->ScrollBox(), Qt::Key_Return);
    EXPECT_EQ(list->PlayingStreamURL, "http://127.0.0.1:1/jazz");

    form.StopButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(list->PlayingStreamURL.isEmpty() && StateOf(form.PlayButton) == KIdlePlay, 10000);
    list->SetActiveItemIndex(0);
    form.PlayButton->click();
    EXPECT_EQ(StateOf(form.PlayButton), KPlaying);
    EXPECT_EQ(list->PlayingStreamURL, "http://127.0.0.1:1/one");
}

// The start resumes the user station stored by its address: the my-stations tab shows it active.
TEST_F(TMainFormFixture, ResumesAUserStationOnItsTab)
{
    WriteUserStations({{"Radio One", "http://127.0.0.1:1/one"}, {"Jazz", "http://127.0.0.1:1/jazz"}});
    TLumetraRegistrySettings::SetAutoPlayOnStartUpTabSheet(1);
    TLumetraRegistrySettings::SetAutoPlayOnStartUpData("http://127.0.0.1:1/jazz");
    TLumetraMainForm& form = CreateForm();
    EXPECT_EQ(form.MainPageControl->currentIndex(), TLumetraMainForm::tiUserStations);
    EXPECT_EQ(form.UserStationsListBox->ActiveItemIndex(), 1);
    EXPECT_EQ(form.UserStationsListBox->PlayingStreamURL, "http://127.0.0.1:1/jazz");
    EXPECT_EQ(StateOf(form.PlayButton), KPlaying);
}

// A change of the user stations that cannot be saved stays in the list and is reported to the person
// in the skinned message box (the atomic save of the dataset keeps the previous file).
TEST_F(TMainFormFixture, AUserStationThatCannotBeSavedIsReported)
{
    WriteUserStations({{"Radio One", "http://127.0.0.1:1/one"}});
    TLumetraMainForm& form = CreateForm();
    form.show();
    // A folder in the file's place makes the save fail, also for root.
    const QString path = TLumetraPathManager::GetUserStationsDBFilePath();
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkdir(path));
    form.UserStationsListBox->DBData()->Add("Jazz", "http://127.0.0.1:1/jazz");
    EXPECT_EQ(form.UserStationsListBox->ItemsCount(), 2);
    QString shown;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible())
            shown = box->text();
    EXPECT_TRUE(shown.startsWith(Text("DataFileSaveFailed_Text"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(path)) << shown.toStdString();
}

} // namespace
