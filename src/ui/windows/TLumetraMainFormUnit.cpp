/*
 * Runs the player window: it builds the interface, places and remembers the window, opens the
 * datasets, and resumes the last station at start. Playback and file-playback events arrive as
 * messages on the window's message handle. HandleMessage sets the transport buttons from them
 * first, then passes the same message to the lists, the tray icon, the player control and the
 * desktop integration. The tab control decides which lists and filter boxes are active. Hiding the
 * window also hides the companion windows, and closing it stops playback before the master form is
 * closed.
 */
#include "ui/windows/TLumetraMainFormUnit.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFrame>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTimer>
#include <QUrl>

#include "audio/TAudioFileStreamUnit.h"
#include "audio/TRadioStreamThreadUnit.h"
#include "audio/TRadioStreamUnit.h"
#include "core/LumetraMessages.h"
#include "core/TLumetraRegistrySettingsUnit.h"
#include "desktop/TDesktopIntegration.h"
#include "desktop/TSleepTimer.h"
#include "localization/LumetraLocalizationUnit.h"
#include "platform/messages/TMainThread.h"
#include "platform/shell/TApplicationVersion.h"
#include "platform/skin/TSkin.h"
#include "catalogue/TLumetraDBDataUnit.h"
#include "catalogue/TLumetraFilesDataUnit.h"
#include "catalogue/TLumetraUserStationsDataUnit.h"
#include "ui/TLumetraMasterFormUnit.h"
#include "ui/controls/TLumetraTrayIconUnit.h"
#include "ui/controls/TRadiostationParamComboBoxUnit.h"
#include "ui/controls/TVolumeGaugeUnit.h"
#include "ui/lists/TFileListBoxUnit.h"
#include "ui/lists/TLumetraListBoxUnit.h"
#include "ui/lists/TLumetraUserStationsListBoxUnit.h"
#include "ui/windows/InitializeInterfaceUnit.h"
#include "ui/windows/TLumetraAboutFormUnit.h"
#include "ui/windows/TLumetraSettingsFormUnit.h"
#include "ui/windows/TMainFormPlayerControl.h"
#include "ui/windows/TOwnerDrawPageControlUnit.h"
#include "ui/windows/TSkinCaptionBarUnit.h"
#include "ui/windows/TSkinSpeedButtonUnit.h"
#include "ui/windows/TLumetraUpdateDBFormUnit.h"
#include "update/Updater.h"

// The category under which start-up, audio-file events, sleep-timer expiry and second-start
// requests are logged.
Q_LOGGING_CATEGORY(lcMainForm, "kolvena.mainform")

namespace {

// Group indexes of the transport buttons' pressed states.
constexpr int KPlayingGroupIndex = 5;
constexpr int KRecordingGroupIndex = 7;
// The stop button is held down with this group index while a stop waits for a connection to break
// off. OnConnectionEnd releases it when the end is reported as aborted.
constexpr int KStoppingGroupIndex = 10;

// The skin leaves the tabs' captions to the window; these are the colours it suggests for them.
const QColor KTabCaptionColor(0x8a, 0x9a, 0x9d);
const QColor KActiveTabCaptionColor(0xff, 0xff, 0xff);

// Indexed by TTabIndex, so the order must follow it: all stations, my stations, favourites,
// history, MP3.
const char* const KTabCaptionKeys[] = {
    "AllStationsTab_Caption", "UserStationsTab_Caption", "FavouritesTab_Caption",
    "HistoryTab_Caption",     "MP3Tab_Caption",
};
// Set as the page control's tab texts in LanguageChanged, one per tab index. The page control may
// have no more tabs than these five entries.
const char* const KTabWidthKeys[] = {
    "AllStationsTab_WidthString", "UserStationsTab_WidthString", "FavouritesTab_WidthString",
    "HistoryTab_WidthString",     "MP3Tab_WidthString",
};
// Indexed by recording mode minus one. Modes 1 to 3 have a hint; SetRecordHints gives no hint for
// any other mode.
const char* const KRecordHintKeys[] = {
    "RecordHint_CurrentTrackFromBeginning_Text",
    "RecordHint_CurrentTrackFromBeginningAndSoOn_Text",
    "RecordHint_StreamFromNow_Text",
};

// Localised text for a Latin-1 key, so the tables above can stay plain char arrays.
QString Text(const char* key)
{
    return LocalizationManager->GetText(QString::fromLatin1(key));
}

} // namespace

// The message window's handler is bound here, before FormCreate runs, because InitializePlayback
// hands its handle to the playback classes.
TLumetraMainForm::TLumetraMainForm(TLumetraMasterForm* masterForm, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), FMasterForm(masterForm),
      FDataBases(std::make_unique<TLumetraDataBases>()),
      FMessageWindow(std::make_unique<TMessageWindow>([this](TMessage& message) { HandleMessage(message); })),
      FSleepTimer(std::make_unique<TSleepTimer>()),
      FPlayerControl(std::make_unique<TMainFormPlayerControl>(*this))
{
    setObjectName(QStringLiteral("LumetraMainForm"));
    TSkin::ApplyMainSkin(this);
    FormCreate();
}

TLumetraMainForm::~TLumetraMainForm()
{
    // The recorder's save callback captures this window, so it is unhooked before anything is torn
    // down.
    TRadioStream::OnSave = nullptr;
    // The lists' data accessors unhook themselves from the datasets when they go, and the datasets
    // are members of this window: the children are freed first, while the datasets still exist, and
    // newest first, so that nothing outlives what it was built on (a list its frame and filter boxes).
    const QObjectList children = this->children();
    // Children are deleted in reverse order of creation, which is newer objects before the ones
    // they were built on.
    for (auto child = children.crbegin(); child != children.crend(); ++child)
        delete *child;
}

IPlayerControl& TLumetraMainForm::PlayerControl() const
{
    return *FPlayerControl;
}

void TLumetraMainForm::FormCreate()
{
    const TApplicationVersion version = GetApplicationVersion();
    // The version's major and minor numbers give the title, for example 3 and 7 give "Kolvena
    // 3.7". The caption bar copies this title later.
    setWindowTitle(QStringLiteral("Kolvena %1.%2").arg(version.Major).arg(version.Minor));
    // Playback is set up before the lists exist. Its events are only queued as messages on the
    // handle until the event loop runs.
    InitializePlayback();
    PlaceForm();
    // The datasets are opened before InitializeInterface builds the lists and filter boxes that
    // read them.
    FDataBases->Open();
    InitializeInterface(*this);
    RecordedListBox->OnConfirmDelete = [this](const QString& filePath) {
        return ConfirmFileDeletion(filePath);
    };
    // The caption bar exists only after InitializeInterface, so the title is copied here.
    CaptionBar->SetCaption(windowTitle());
    ConnectDataBaseEvents();
    VolumeGauge->InitValue(TLumetraRegistrySettings::Volume());
    // A made-up language-change message applies the first set of texts, captions and hints through
    // the same path as a real change.
    TMessage message{WM_LANGUAGE_CHANGED, 0, 0, 0};
    HandleMessage(message);
    // Set only now, so that the geometry changes made while building the window are not written to
    // the settings by moveEvent and resizeEvent.
    FIsInitialized = true;
    FSleepTimer->OnExpired = [this] { SleepTimerExpired(); };
    // The desktop integration is created last. Until then HandleMessage and VolumeGaugeChange skip
    // it because it is null.
    FDesktop = std::make_unique<TDesktopIntegration>(*FPlayerControl);
    // Activates the lists and filter boxes of the tab shown at start. After the resume it is run
    // again, so the activation matches whichever tab is shown then, whether or not a station was
    // resumed.
    MainPageControlTabChange();
    AutoPlayOnStartUp();
    MainPageControlTabChange();
}

void TLumetraMainForm::InitializePlayback()
{
    TRadioStream::Initialize();
    // A file the recorder writes over a listed one replaces its row when it is added, and the old row
    // stays while the save might still fail (the old file is kept whole then): nothing to do before
    // the save.
    TRadioStream::OnSave = [this](const QString& filePath) { RadioStreamSaveEvent(filePath); };
    // Both playback classes post their events to this window's handle, and these reach
    // HandleMessage.
    TRadioStreamThread::Initialize(MessageHandle());
    TAudioFileStream::Initialize(MessageHandle());
}

void TLumetraMainForm::PlaceForm()
{
    setMinimumHeight(KMinFormHeight);
    setMinimumWidth(KFormWidth);
    setMaximumWidth(KFormWidth);
    // Default position is the bottom-right corner of the work area. For a 1920x1040 area at 0,0
    // the defaults are x = 1920 - 373 = 1547 and y = 1040 - 514 = 526.
    const QRect workArea = screen()->availableGeometry();
    TLumetraRegistrySettings::SetValueIfDoesntExists(TLumetraRegistrySettings::FormHeightName,
                                                     KDefaultFormHeight);
    TLumetraRegistrySettings::SetValueIfDoesntExists(TLumetraRegistrySettings::FormPositionXName,
                                                     workArea.x() + workArea.width() - KFormWidth);
    TLumetraRegistrySettings::SetValueIfDoesntExists(TLumetraRegistrySettings::FormPositionYName,
                                                     workArea.y() + workArea.height() - KDefaultFormHeight);
    // Width is fixed at KFormWidth. A stored height below 300 is raised to 300, and
    // KeepWindowInWorkArea then adjusts the stored rectangle against the current work area.
    const QRect stored(TLumetraRegistrySettings::FormPositionX(), TLumetraRegistrySettings::FormPositionY(),
                       KFormWidth, std::max(KMinFormHeight, TLumetraRegistrySettings::FormHeight()));
    setGeometry(KeepWindowInWorkArea(stored, workArea));
}

void TLumetraMainForm::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (!FIsInitialized)
        return;
    // Every move after initialisation is stored, so the next start opens at the same place.
    TLumetraRegistrySettings::SetFormPositionX(x());
    TLumetraRegistrySettings::SetFormPositionY(y());
}

void TLumetraMainForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Only the height is stored; the width cannot change because minimum and maximum width are
    // equal.
    if (FIsInitialized)
        TLumetraRegistrySettings::SetFormHeight(height());
}

// The lists re-read their rows and the filters recount after a change of favourites or history.
void TLumetraMainForm::ConnectDataBaseEvents()
{
    // A favourites change re-reads the favourites list and recounts its filter. The all-stations
    // and history lists only repaint their visible rows.
    FDataBases->OnFavouritesChanged = [this] {
        FavouritesListBox->RefreshData();
        FavouritesListBox->DBData()->StationsFilter().RefreshCounters();
        RadioListBox->RepaintVisibleItems();
        HistoryListBox->RepaintVisibleItems();
    };
    FDataBases->OnHistoryChanged = [this] {
        HistoryListBox->RefreshData();
        HistoryListBox->DBData()->StationsFilter().RefreshCounters();
    };
    FDataBases->OnUserStationsChanged = [this] { UserStationsListBox->RefreshData(); };
    // Save failures of the data files are shown to the person in a non-blocking warning box.
    FDataBases->OnSaveFailed = [this](const QString& filePath, const QString& error) {
        DataFileSaveFailed(filePath, error);
    };
}

void TLumetraMainForm::DataFileSaveFailed(const QString& filePath, const QString& error)
{
    // The message is three lines: the localised text, the file path, and the error text.
    FMasterForm->ShowMessageDialog(QMessageBox::Warning, FMasterForm->ResourceString(QStringLiteral("MSG_CAP_ERROR")),
                                   Text("DataFileSaveFailed_Text") + QStringLiteral("\n") + filePath +
                                       QStringLiteral("\n") + error,
                                   this);
}

// Plays the station that played when the program last ended, on its tab.
void TLumetraMainForm::AutoPlayOnStartUp()
{
    // One-shot: the resume is attempted at most once per run, even if this is called again.
    if (FIsAutoPlayingStarted)
        return;
    FIsAutoPlayingStarted = true;
    // Turned off in the settings, nothing resumes.
    if (!TLumetraRegistrySettings::AutoPlayOnStartUp())
        return;
    // The stored tab index and station key are both read from the settings. An empty key gives no
    // playback.
    PlayStationOfTab(TLumetraRegistrySettings::AutoPlayOnStartUpTabSheet(),
                     TLumetraRegistrySettings::AutoPlayOnStartUpData());
}

bool TLumetraMainForm::PlayStationOfTab(int tab, const QString& station)
{
    if (station.isEmpty())
        return false;
    // My-stations entries are found by stream address, not by ID.
    if (tab == tiUserStations)
        return PlayUserStation(station);
    // Any tab other than favourites or history, including MP3 or an unknown code, resolves to the
    // all-stations list.
    const int shownTab = tab == tiFavourites || tab == tiHistory ? tab : tiAllStations;
    TLumetraCustomListBox* list = StationListOfTab(shownTab);
    TDataSet& records = list->DBData()->MappedDB();
    // Locate moves the dataset cursor to the record whose ID matches. RecNo is 1-based, so record
    // 5 becomes list item 4.
    if (!records.Locate(u"ID", station))
        return false;
    list->SetActiveItemIndex(records.RecNo() - 1);
    list->ScrollToActiveItem();
    // The tab is shown and its lists activated before playing, so the list being played is the
    // active one.
    MainPageControl->setCurrentIndex(shownTab);
    MainPageControlTabChange();
    list->PlaySelected();
    list->SkipNextDataFilteredEvent();
    return true;
}

bool TLumetraMainForm::PlayUserStation(const QString& streamURL)
{
    TLumetraUserStationsListBox* list = UserStationsListBox;
    TDataSet& records = list->DBData()->UserStationsDB();
    // Linear scan from the first record. The first station with an equal stream address wins and
    // the cursor stays on it; with no match the cursor ends at Eof.
    for (records.First(); !records.Eof(); records.Next()) {
        if (records.FieldByName(u"StreamURL").AsString() != streamURL)
            continue;
        list->SetActiveItemIndex(records.RecNo() - 1);
        list->ScrollToActiveItem();
        // The list also keeps the address of the selected user station, set before PlaySelected.
        list->SelectedItemStreamURL = streamURL;
        list->PlaySelected();
        list->SkipNextDataFilteredEvent();
        MainPageControl->setCurrentIndex(tiUserStations);
        MainPageControlTabChange();
        return true;
    }
    return false;
}

TLumetraCustomListBox* TLumetraMainForm::StationListOfTab(int index) const
{
    // Only the three station tabs have lists of this type; any other index gives null, which
    // callers check.
    switch (index) {
    case tiAllStations:
        return RadioListBox;
    case tiFavourites:
        return FavouritesListBox;
    case tiHistory:
        return HistoryListBox;
    default:
        return nullptr;
    }
}

// Messages

void TLumetraMainForm::HandleMessage(TMessage& message)
{
    switch (message.Msg) {
    case WM_RADIO_STREAM_EVENT:
        // The window's own button states are updated before the lists and tray see the same
        // message.
        RadioStreamEvent(message);
        // Then, unchanged, to the lists and the tray.
        RadioListBox->PlaybackEventMessage(message);
        FavouritesListBox->PlaybackEventMessage(message);
        HistoryListBox->PlaybackEventMessage(message);
        UserStationsListBox->PlaybackEventMessage(message);
        LumetraTrayIcon->HandleMessage(message);
        FPlayerControl->HandleMessage(message);
        // Null until FormCreate has created it, since messages may arrive earlier.
        if (FDesktop)
            FDesktop->HandleMessage(message);
        break;
    case WM_AUDIO_FILE_EVENT:
        qCInfo(lcMainForm).noquote() << DescribeEventMessage(message);
        AudioFileEvent(message);
        RecordedListBox->AudioFileEventMessage(message);
        LumetraTrayIcon->HandleMessage(message);
        FPlayerControl->HandleMessage(message);
        if (FDesktop)
            FDesktop->HandleMessage(message);
        break;
    case WM_SHOW_MAIN_FORM:
        ShowAndSwitchTo();
        qCInfo(lcMainForm) << "main window shown on request of another start";
        break;
    case WM_LANGUAGE_CHANGED:
        LanguageChanged(message);
        break;
    case WM_MUSIC_FOLDER_CHANGED:
        // The message carries the new folder path as its string.
        RecordedListBox->Relocate(GetMessageString(message));
        break;
    default:
        break;
    }
}

void TLumetraMainForm::RadioStreamEvent(TMessage& message)
{
    // WParam carries the event type; the other fields depend on it.
    switch (static_cast<TRadioStreamEventType>(message.WParam)) {
    case reQueryPlay:
        OnPlay();
        break;
    case reStopped:
        OnStop();
        // A stop by the person clears the stored station, so the next start resumes nothing.
        // During closing it is kept, so the next start resumes it.
        if (!FIsAlreadyClosing)
            TLumetraRegistrySettings::SetAutoPlayOnStartUpData(QString());
        break;
    case reConnectionEnd:
        // A non-zero LParam means the connection was aborted rather than ended normally.
        OnConnectionEnd(message.LParam != 0);
        break;
    case reRecordingStart:
        // The message's integer is the recording mode that took effect.
        OnRecordingStart(GetMessageInteger(message));
        break;
    case reRecordingEnd:
        OnRecordingEnd();
        break;
    case reRecordingSaveFailed:
        RecordingSaveFailed(message);
        break;
    default:
        break;
    }
}

void TLumetraMainForm::AudioFileEvent(TMessage& message)
{
    // Only start and stop change a button; other file events are left to the lists and tray.
    switch (static_cast<TAudioFileEventType>(message.WParam)) {
    case fePlaying:
        OnPlay();
        break;
    case feStopped:
        OnStop();
        break;
    default:
        break;
    }
}

void TLumetraMainForm::RadioStreamSaveEvent(const QString& filePath)
{
    // The save may be reported on another thread, so adding the row is run on this window's
    // thread. The path is captured by value because the caller's string may be gone by then.
    RunOnThreadOf(this, [this, filePath] {
        // Checked because the queued call may run after the list is gone.
        if (RecordedListBox)
            RecordedListBox->Add(filePath);
    });
}

// A recorded file is deleted from disk, not to a trash: the person confirms it first.
bool TLumetraMainForm::ConfirmFileDeletion(const QString& filePath)
{
    const QString text =
        Text("DeleteFile_Confirmation_Text") + QStringLiteral("\n") + QFileInfo(filePath).fileName();
    // Without a master form nothing can be asked, so the answer is no and the file stays. Only Ok
    // confirms; Cancel or closing the box keeps the file.
    return FMasterForm &&
           FMasterForm->MessageDialog(QMessageBox::Question,
                                      FMasterForm->ResourceString(QStringLiteral("MSG_CAP_CONFIRM")), text,
                                      QMessageBox::Ok | QMessageBox::Cancel, this) == QMessageBox::Ok;
}

// The person learns that a recording could not be saved under its name, and where its audio went. The
// box does not wait: the playback goes on meanwhile.
void TLumetraMainForm::RecordingSaveFailed(const TMessage& message)
{
    // An empty string means no audio was kept; otherwise it is the name the audio was kept under.
    const QString keptAs = GetMessageString(message);
    const QString text = keptAs.isEmpty() ? Text("Radio_RecordingLost_Text")
                                          : Text("Radio_RecordingKeptAs_Text") + QStringLiteral(" ") + keptAs;
    FMasterForm->ShowMessageDialog(QMessageBox::Warning,
                                   FMasterForm->ResourceString(QStringLiteral("MSG_CAP_ERROR")), text, this);
}

void TLumetraMainForm::OnPlay()
{
    // The play button is shown pressed through its playing group index. PlayButtonClick reads a
    // non-zero group index as "playing" and turns the next click into a stop.
    PlayButton->SetState(KPlayingGroupIndex, true);
}

void TLumetraMainForm::OnStop()
{
    // Group index 0 and not down releases the button, and the record button is released with it.
    PlayButton->SetState(0, false);
    RecordButton->SetDown(false);
}

void TLumetraMainForm::OnConnectionEnd(bool isAborted)
{
    // Only an aborted end releases the stop button that StopButtonClick held down while
    // connecting.
    if (isAborted)
        StopButton->SetState(0, false);
}

void TLumetraMainForm::OnRecordingStart(int mode)
{
    RecordButton->SetState(KRecordingGroupIndex, true);
    // While recording, the record-mode button cannot be released by a click; OnRecordingEnd allows
    // it again.
    RecordModeButton->SetAllowAllUp(false);
    FRecordingMode = mode;
    SetRecordHints();
}

void TLumetraMainForm::SetRecordHints()
{
    // For example, mode 2 reads the second key, the "from beginning and so on" hint. Mode 0 or any
    // value outside 1 to 3 clears both tooltips.
    const QString hint =
        FRecordingMode >= 1 && FRecordingMode <= 3 ? Text(KRecordHintKeys[FRecordingMode - 1]) : QString();
    RecordButton->setToolTip(hint);
    RecordModeButton->setToolTip(hint);
}

void TLumetraMainForm::OnRecordingEnd()
{
    RecordButton->SetState(0, false);
    RecordModeButton->SetAllowAllUp(true);
    RecordModeButton->SetDown(false);
    FRecordingMode = 0;
    SetRecordHints();
}

void TLumetraMainForm::LanguageChanged(TMessage& /*message*/)
{
    // The list data keep localised strings for bitrates and times; these are rebuilt from the new
    // language.
    static_cast<TLumetraDBData*>(RadioListBox->DBData())->Bitrates().RefreshStringValues();
    static_cast<TLumetraDBData*>(FavouritesListBox->DBData())->Bitrates().RefreshStringValues();
    static_cast<TLumetraHistoryDBData*>(HistoryListBox->DBData())->Times().RefreshStringValues();
    RecordedListBox->Data()->Times().RefreshStringValues();
    for (TCustomRadiostationParamComboBox* comboBox :
         std::initializer_list<TCustomRadiostationParamComboBox*>{CountriesComboBox, GenresComboBox,
                                                                  BitratesComboBox})
        comboBox->Refresh();
    // The tab texts come from the width keys. The visible captions are painted by
    // MainPageControlDrawTabEvent from the caption keys.
    for (int index = 0; index < MainPageControl->count(); ++index)
        MainPageControl->setTabText(index, Text(KTabWidthKeys[index]));
    // The tabs are redrawn after the texts change.
    MainPageControl->RefreshTabs();

    const std::pair<QAction*, const char*> items[] = {
        {ShowMainFormMenuItem, "SystemMenu_ShowMainFormItem_Caption"},
        {HideMainFormMenuItem, "SystemMenu_HideMainFormItem_Caption"},
        {SleepTimerMenuItem, "SystemMenu_SleepTimerMenuItem_Caption"},
        {SleepTimerOffMenuItem, "SleepTimerMenu_OffItem_Caption"},
        {SleepTimer15MenuItem, "SleepTimerMenu_15MinutesItem_Caption"},
        {SleepTimer30MenuItem, "SleepTimerMenu_30MinutesItem_Caption"},
        {SleepTimer60MenuItem, "SleepTimerMenu_60MinutesItem_Caption"},
        {SleepTimer90MenuItem, "SleepTimerMenu_90MinutesItem_Caption"},
        {UpdateMenuItem, "SystemMenu_UpdateMenuItem_Caption"},
        {UpdateDBMenuItem, "SystemMenu_UpdateStationsDBMenuItem_Caption"},
        {OptionsMenuItem, "SystemMenu_OptionsMenuItem_Caption"},
        {MusicFolderMenuItem, "SystemMenu_MusicFolderMenuItem_Caption"},
        {AboutLumetraMenuItem, "SystemMenu_AboutLumetraMenuItem_Caption"},
        {CloseMenuItem, "SystemMenu_CloseMenuItem_Caption"},
        {PlayMenuItem, "ListBoxMenu_PlayItem_Caption"},
        {StopMenuItem, "ListBoxMenu_StopItem_Caption"},
        {AddToFavouritesMenuItem, "ListBoxMenu_AddToFavouritesItem_Caption"},
        {RemoveFromFavouritesMenuItem, "ListBoxMenu_RemoveFromFavouritesItem_Caption"},
        {RemoveFromHistoryMenuItem, "ListBoxMenu_RemoveFromHistoryItem_Caption"},
        {ClearHistoryMenuItem, "ListBoxMenu_ClearHistoryItem_Caption"},
        {DeleteUserStationMenuItem, "ListBoxMenu_DeleteUserStationItem_Caption"},
        {EditUserStationMenuItem, "ListBoxMenu_EditUserStationItem_Caption"},
        {CopyTitleMenuItem, "ListBoxMenu_CopyTitleItem_Caption"},
        {CopyTagsMenuItem, "ListBoxMenu_CopyTagsItem_Caption"},
        {FileLocationMenuItem, "ListBoxMenu_FileLocationItem_Caption"},
        {DeleteFileMenuItem, "ListBoxMenu_DeleteFileItem_Caption"},
        {CurrentTrackFromBeginningMenuItem, "RecordMenu_CurrentTrackFromBeginningItem_Caption"},
        {CurrentTrackFromBeginningAndSoOnMenuItem, "RecordMenu_CurrentTrackFromBeginningAndSoOnItem_Caption"},
        {StreamFromNowMenuItem, "RecordMenu_StreamFromNowMenuItem_Caption"},
    };
    // Each menu item gets its caption from the key paired with it above.
    for (const auto& [item, key] : items)
        item->setText(Text(key));
    // The hints depend on the language too, so they are rebuilt for the current recording mode.
    SetRecordHints();
    UserStationsListBox->LanguageChangedMessage();
}

// Transport buttons

void TLumetraMainForm::PlayButtonClick()
{
    // A non-zero group index means the button is showing "playing", so this click stops the stream
    // and the file. The button stays down while the stream thread still reports connecting, and is
    // released otherwise.
    if (PlayButton->GroupIndex() != 0) {
        TRadioStreamThread::Stop();
        TAudioFileStream::Stop();
        if (TRadioStreamThread::IsConnecting())
            PlayButton->SetState(KPlayingGroupIndex, true);
        else
            PlayButton->SetState(0, false);
        return;
    }
    if (MainPageControl->currentIndex() == tiRecorded) {
        // No selected file on the MP3 tab means nothing to play.
        if (RecordedListBox->ActiveItemIndex() < 0)
            return;
        PlayButton->SetState(KPlayingGroupIndex, true);
        RecordedListBox->PlaySelected();
        return;
    }
    if (MainPageControl->currentIndex() == tiUserStations) {
        if (UserStationsListBox->ActiveItemIndex() == -1)
            return;
        // The button is pressed before playing, so it shows the state at once; the later playing
        // event sets the same state.
        PlayButton->SetState(KPlayingGroupIndex, true);
        UserStationsListBox->PlaySelected();
        return;
    }
    TLumetraCustomListBox* list = StationListOfTab(MainPageControl->currentIndex());
    // The station tabs need a selected station ID. An unknown tab gives no list and nothing
    // happens.
    if (!list || list->SelectedItemEncodedID.isEmpty())
        return;
    PlayButton->SetState(KPlayingGroupIndex, true);
    list->PlaySelected();
}

void TLumetraMainForm::StopButtonClick()
{
    // Stops both the radio stream and file playback, whichever is running.
    TRadioStreamThread::Stop();
    TAudioFileStream::Stop();
    // A connection still in progress keeps the stop button down with the stopping index until
    // OnConnectionEnd reports the abort.
    if (TRadioStreamThread::IsConnecting())
        StopButton->SetState(KStoppingGroupIndex, true);
}

void TLumetraMainForm::RecordButtonClick()
{
    // A second press during a recording ends it by requesting mode 0.
    if (TRadioStreamThread::RecordMode() != 0) {
        TRadioStreamThread::SetRecordMode(0);
        return;
    }
    const QList<QAction*> modes = RecordModeActionGroup->actions();
    // The mode is the checked item's position plus one, so the second item checked gives mode 2.
    // With nothing checked, indexOf gives -1 and mode 0 is requested.
    const auto mode = static_cast<std::uint8_t>(modes.indexOf(RecordModeActionGroup->checkedAction()) + 1);
    TRadioStreamThread::SetRecordMode(mode);
}

void TLumetraMainForm::VolumeGaugeChange()
{
    // The streams take the gauge's Volume(), while the settings keep its Value(), which InitValue
    // reads back at the next start.
    TRadioStreamThread::SetVolume(VolumeGauge->Volume());
    TAudioFileStream::SetVolume(VolumeGauge->Volume());
    TLumetraRegistrySettings::SetVolume(VolumeGauge->Value());
    if (FDesktop)
        FDesktop->Refresh();
}

void TLumetraMainForm::RecordModeButtonPopupMenuItemClick(QAction* item)
{
    // The items share an action group, so checking one unchecks the others.
    item->setChecked(true);
}

void TLumetraMainForm::RecordModeButtonMenuCloseEvent()
{
    // A press on the record-mode button that closes the menu reaches the button afterwards and
    // releases it there; only a menu closed elsewhere releases it here.
    const QPoint cursor = RecordModeButton->mapFromGlobal(QCursor::pos());
    if (!RecordModeButton->rect().contains(cursor))
        RecordModeButton->SetDown(false);
}

void TLumetraMainForm::OpenRecordModeMenu()
{
    const QPoint topLeft = RecordModeButton->mapToGlobal(QPoint(0, 0));
    // The menu opens two pixels above the bottom edge of the button row, starting at the
    // record-mode button's left edge.
    RecordModeButtonPopupMenu->popup(QPoint(topLeft.x(), topLeft.y() + RecordButton->height() - 2));
}

void TLumetraMainForm::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    // Only the first paint is handled.
    if (FIsPainted)
        return;
    FIsPainted = true;
    // The children paint after this and the whole window is flushed to the screen before the event
    // loop takes the next event.
    QTimer::singleShot(0, this, [] { qCInfo(lcMainForm) << "main window painted"; });
}

bool TLumetraMainForm::eventFilter(QObject* watched, QEvent* event)
{
    // Record-button events are watched and passed on unchanged, so the button still handles its
    // own clicks.
    if (watched == RecordButton)
        RecordButtonMouseEvent(event);
    else if (watched == RecordModeButton && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A left press on a released mode button presses it and opens the menu. The event is
        // consumed, so the button does not toggle itself as well.
        if (mouse->button() == Qt::LeftButton && !RecordModeButton->Down()) {
            RecordModeButton->SetDown(true);
            OpenRecordModeMenu();
            return true;
        }
        // Any other button pressed while the mode button is down releases it, but only when no
        // recording holds it down.
        if (mouse->button() != Qt::LeftButton && RecordModeButton->Down() &&
            TRadioStreamThread::RecordMode() == 0)
            RecordModeButton->SetDown(false);
    }
    return QWidget::eventFilter(watched, event);
}

// The record button and the record-mode button act as one split button while the left button is held
// on the record button.
void TLumetraMainForm::RecordButtonMouseEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            RecordModeButton->SetDown(true);
            FIsRecordButtonDown = true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // On release, the mode button takes the record button's resulting state, so the pair
            // stays down together when a recording started.
            RecordModeButton->SetDown(RecordButton->Down());
            FIsRecordButtonDown = false;
        }
        break;
    case QEvent::Enter:
        // While the left button is held, leaving and re-entering the record button releases and
        // presses the mode button, mirroring the record button's own pressed look.
        if (FIsRecordButtonDown)
            RecordModeButton->SetDown(true);
        break;
    case QEvent::Leave:
        if (FIsRecordButtonDown)
            RecordModeButton->SetDown(false);
        break;
    default:
        break;
    }
}

// Tabs

// The shared filter boxes serve the list of the shown tab: all three on the station tabs, none on my
// stations, the third (time ranges) on MP3.
void TLumetraMainForm::MainPageControlTabChange()
{
    const int tab = MainPageControl->currentIndex();
    // Countries and genres serve only the three station tabs. The bitrate box also serves MP3, as
    // the time filter described above.
    CountriesComboBox->setEnabled(tab != tiUserStations && tab != tiRecorded);
    GenresComboBox->setEnabled(tab != tiUserStations && tab != tiRecorded);
    BitratesComboBox->setEnabled(tab != tiUserStations);
    TLumetraCustomListBox* shown = StationListOfTab(tab);
    // Each station list is told the shown tab. The lists that are not shown are deactivated before
    // the shown one is activated.
    for (int index : {tiAllStations, tiFavourites, tiHistory}) {
        TLumetraCustomListBox* list = StationListOfTab(index);
        list->ActivePageIndex = tab;
        if (list != shown)
            list->Deactivate();
    }
    if (tab == tiRecorded)
        RecordedListBox->Activate();
    else
        RecordedListBox->Deactivate();
    if (shown)
        shown->Activate();
    // The my-stations list is switched separately, since it has no entry in StationListOfTab.
    if (tab == tiUserStations)
        UserStationsListBox->Activate();
    else
        UserStationsListBox->Deactivate();
}

QString TLumetraMainForm::TabCaption(int index) const
{
    // An index outside the five caption keys gives an empty caption.
    return index >= 0 && index < static_cast<int>(std::size(KTabCaptionKeys)) ? Text(KTabCaptionKeys[index])
                                                                              : QString();
}

void TLumetraMainForm::MainPageControlDrawTabEvent(QPainter& painter, int index, const QRect& rect,
                                                   bool active)
{
    // Captions may contain line breaks of any of the three common forms, and each part becomes a
    // line.
    const QStringList lines = TabCaption(index).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    const QFontMetrics metrics = MainPageControl->TabBar()->fontMetrics();
    constexpr int KLineGap = 10;
    constexpr int KRaise = 3;
    // Block height is n lines times the font height plus n - 1 gaps of 10. For 2 lines of height
    // 16 it is 42; in a 60-pixel tab the first line starts at (60 - 42) / 2 - 3 = 6 below the top.
    const int blockHeight =
        static_cast<int>(lines.size()) * metrics.height() + (static_cast<int>(lines.size()) - 1) * KLineGap;
    int top = rect.top() + (rect.height() - blockHeight) / 2 - KRaise;
    painter.setFont(MainPageControl->TabBar()->font());
    painter.setPen(active ? KActiveTabCaptionColor : KTabCaptionColor);
    for (const QString& line : lines) {
        // Each line is centred across the tab's full width within its own line-high rectangle.
        painter.drawText(QRect(rect.left(), top, rect.width(), metrics.height()),
                         Qt::AlignHCenter | Qt::AlignTop, line);
        top += metrics.height() + KLineGap;
    }
}

// System menu, caption, tray

void TLumetraMainForm::SystemMenuPopupEvent()
{
    // Every item is hidden first, then only the chosen ones are shown again; the dividers stay
    // hidden.
    for (QAction* item : SystemMenu->actions())
        item->setVisible(false);
    (isVisible() ? HideMainFormMenuItem : ShowMainFormMenuItem)->setVisible(true);
    for (QAction* item : {UpdateMenuItem, UpdateDBMenuItem, OptionsMenuItem, MusicFolderMenuItem,
                          AboutLumetraMenuItem, SleepTimerMenuItem, CloseMenuItem})
        item->setVisible(true);
}

void TLumetraMainForm::SystemMenuItemClickEvent(QAction* item)
{
    // Items whose window or dialog was not given do nothing when clicked.
    if (item == ShowMainFormMenuItem)
        ShowAndSwitchTo();
    else if (item == HideMainFormMenuItem)
        HideToTray();
    else if (item == UpdateMenuItem && FUpdateOfferDialog)
        CheckForUpdates(FUpdateOfferDialog);
    else if (item == UpdateDBMenuItem && FUpdateDBForm)
        FUpdateDBForm->ShowManual();
    else if (item == MusicFolderMenuItem)
        QDesktopServices::openUrl(QUrl::fromLocalFile(TLumetraRegistrySettings::MusicFolder()));
    else if (item == OptionsMenuItem && SettingsForm)
        SettingsForm->ShowAndActivate();
    else if (item == AboutLumetraMenuItem && AboutForm)
        AboutForm->ShowAndActivate();
    else if (item == CloseMenuItem)
        CloseProgram();
}

void TLumetraMainForm::SleepTimerMenuItemClick(QAction* item)
{
    item->setChecked(true);
    // The item's data is the number of minutes the timer runs.
    FSleepTimer->Start(std::chrono::minutes(item->data().toInt()));
}

void TLumetraMainForm::SleepTimerExpired()
{
    // The menu is put back to "off", since the timer has run out.
    SleepTimerOffMenuItem->setChecked(true);
    qCInfo(lcMainForm) << "the sleep timer ran out: playback stops";
    // Stops exactly as the stop button does, including the wait while a connection is breaking
    // off.
    StopButtonClick();
}

void TLumetraMainForm::SkinMainFormSkinMenuOpen()
{
    const QPushButton* button = CaptionBar->SystemMenuButton();
    // The system menu opens just below the caption bar's menu button.
    SystemMenu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

void TLumetraMainForm::SkinMainFormMouseUpEvent(const QString& objectName)
{
    // Both the minimise-to-tray and the close skin buttons only hide the window. The program ends
    // only through CloseProgram.
    if (objectName == QLatin1String("minimizetotray_stdbutton") ||
        objectName == QLatin1String("close_stdbutton"))
        HideToTray();
}

void TLumetraMainForm::ListBoxPopupMenuPopupEvent()
{
    // The list menu is shared by all lists. The panel it was opened from routes the popup and
    // clicks to its own list; with no panel, nothing happens.
    if (TPopupMenuListPanel* row = TPopupMenuListBox::PopupPanelOf(ListBoxPopupMenu))
        row->ListBox().PopupMenuPopupEvent(ListBoxPopupMenu);
}

void TLumetraMainForm::ListBoxPopupMenuItemClickEvent(QAction* item)
{
    if (TPopupMenuListPanel* row = TPopupMenuListBox::PopupPanelOf(ListBoxPopupMenu))
        row->ListBox().PopupMenuItemClickEvent(item);
}

void TLumetraMainForm::LumetraTrayIconDblClick()
{
    // Double-clicking the tray icon toggles the window between hidden and shown.
    if (isVisible())
        HideToTray();
    else
        ShowAndSwitchTo();
}

void TLumetraMainForm::ShowAndSwitchTo()
{
    // The minimised flag is cleared so that show() restores the window instead of leaving it
    // minimised.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

// Without a tray to come back from, a hidden window could only be reached by starting the program
// again: it is minimised instead.
void TLumetraMainForm::HideToTray()
{
    if (LumetraTrayIcon->isVisible() && QSystemTrayIcon::isSystemTrayAvailable())
        hide();
    else
        showMinimized();
}

QList<TLumetraDialogForm*> TLumetraMainForm::CompanionForms() const
{
    QList<TLumetraDialogForm*> forms;
    // Companion windows that were not set are skipped.
    for (TLumetraDialogForm* form : std::initializer_list<TLumetraDialogForm*>{AboutForm, SettingsForm})
        if (form)
            forms << form;
    return forms;
}

// Only the window's own hiding and showing count, not the window system's (a minimised window).
void TLumetraMainForm::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Spontaneous events come from the window system; only hides made by the program itself are
    // acted on.
    if (event->spontaneous())
        return;
    for (TLumetraDialogForm* form : CompanionForms()) {
        if (!form->isVisible())
            continue;
        // Only windows that were open are marked, so showing the main window does not open the
        // others.
        form->ShowWithMainForm = true;
        form->hide();
    }
}

void TLumetraMainForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    for (TLumetraDialogForm* form : CompanionForms()) {
        if (!form->ShowWithMainForm)
            continue;
        form->show();
        // The mark is cleared once used, so a later show does not reopen a window the person has
        // closed since.
        form->ShowWithMainForm = false;
    }
}

// Closing

void TLumetraMainForm::CloseProgram()
{
    // Goes through closeEvent, which stops playback and closes the master form.
    close();
}

bool TLumetraMainForm::FormCloseQuery()
{
    // Guards against running the shutdown twice: a second close while already closing is refused.
    if (FIsAlreadyClosing)
        return false;
    FIsAlreadyClosing = true;
    // The running worker is aborted and waited for before the streams are stopped, so no worker is
    // left running at exit. Because FIsAlreadyClosing is already set, the stop event that follows
    // keeps the stored station.
    TRadioStreamThread::AbortAndWait();
    TRadioStreamThread::Stop();
    TAudioFileStream::Stop();
    return true;
}

void TLumetraMainForm::closeEvent(QCloseEvent* event)
{
    // A refused close leaves the window open.
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    event->accept();
    // Closing the master form is what ends the program.
    if (FMasterForm)
        FMasterForm->close();
}
