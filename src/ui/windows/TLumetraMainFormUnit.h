#pragma once

#include <memory>

#include <QWidget>

#include "catalogue/TLumetraDataBasesUnit.h"
#include "platform/messages/TMessageWindow.h"
#include "ui/LumetraUiUtils.h"

class QAction;
class QActionGroup;
class QFrame;
class QLineEdit;
class IPlayerControl;
class QMenu;
class TDesktopIntegration;
class TFileListBox;
class TLumetraAboutForm;
class TMainFormPlayerControl;
class TSleepTimer;
class TLumetraCustomListBox;
class TLumetraHistoryListBox;
class TLumetraListBox;
class TLumetraMasterForm;
class TLumetraUpdateDBForm;
class IUpdateOfferDialog;
class TLumetraDialogForm;
class TLumetraSettingsForm;
class TLumetraTrayIcon;
class TLumetraUserStationsListBox;
class TRadiostationParamEditComboBox;
class TRadiostationParamFixedComboBox;
class TOwnerDrawPageControl;
class TSkinCaptionBar;
class TSkinSpeedButton;
class TVolumeGauge;

// The player window: a narrow window of fixed width with its own caption bar, the transport buttons,
// five tabs of lists, the filter boxes and the system menu. It owns the four working datasets and
// opens them when it is created, receives the playback and file events on its message handle (the
// playback classes are given that handle) and turns them into button states before handing them on,
// remembers its place and height in the settings, and hides to the tray when closed: the program
// ends from the system menu's close item, which closes the master form.
//
// Creation raises when a data file is damaged beyond its backup (the start then ends). Everything
// runs on the user-interface thread.
class TLumetraMainForm : public QWidget, public IMessageHandler
{
    Q_OBJECT
public:
    // Tabs by index.
    enum TTabIndex
    {
        tiAllStations = 0,
        tiUserStations = 1,
        tiFavourites = 2,
        tiHistory = 3,
        tiRecorded = 4,
    };

    static constexpr int KFormWidth = 373;
    static constexpr int KDefaultFormHeight = 514;
    static constexpr int KMinFormHeight = 300;

    explicit TLumetraMainForm(TLumetraMasterForm* masterForm, QWidget* parent = nullptr);
    ~TLumetraMainForm() override;

    // The handle that the playback, the file playback and a second start send their messages to.
    HWND MessageHandle() const { return FMessageWindow->Handle(); }
    // Own reaction first, then the hand-on to the lists and the tray.
    void HandleMessage(TMessage& message) override;

    TLumetraDataBases& DataBases() { return *FDataBases; }
    // What the desktop's media controls drive.
    IPlayerControl& PlayerControl() const;
    bool IsAlreadyClosing() const { return FIsAlreadyClosing; }
    bool IsInitialized() const { return FIsInitialized; }

    // The program's end: stops playback, waits for a running worker and closes the master form.
    // The stored station survives, so the next start resumes it.
    void CloseProgram();

    // What the system menu's update items open; set by the start-up routine (an item without its
    // window does nothing).
    void SetUpdateDBForm(TLumetraUpdateDBForm* form) { FUpdateDBForm = form; }
    void SetUpdateOfferDialog(std::shared_ptr<IUpdateOfferDialog> dialog) { FUpdateOfferDialog = std::move(dialog); }
    // The about and settings windows, given after creation (they are created before this window and
    // live longer): the system menu shows them, and they hide and come back with this window.
    TLumetraAboutForm* AboutForm = nullptr;
    TLumetraSettingsForm* SettingsForm = nullptr;

    // Controls made by InitializeInterface, owned by the window (Qt parent-child).
    // The tray icon; where the desktop has no tray, the window minimises instead of hiding (a hidden
    // window could not be reached again).
    TLumetraTrayIcon* LumetraTrayIcon = nullptr;
    TSkinCaptionBar* CaptionBar = nullptr;
    QFrame* TopControlsPanel = nullptr;
    TSkinSpeedButton* PlayButton = nullptr;
    TSkinSpeedButton* StopButton = nullptr;
    TSkinSpeedButton* RecordButton = nullptr;
    TSkinSpeedButton* RecordModeButton = nullptr;
    TVolumeGauge* VolumeGauge = nullptr;
    TOwnerDrawPageControl* MainPageControl = nullptr;
    QWidget* RadioTabSheet = nullptr;
    QWidget* UserStationsTabSheet = nullptr;
    QWidget* FavouritesTabSheet = nullptr;
    QWidget* HistoryTabSheet = nullptr;
    QWidget* RecordedTabSheet = nullptr;
    TLumetraListBox* RadioListBox = nullptr;
    TLumetraListBox* FavouritesListBox = nullptr;
    TLumetraHistoryListBox* HistoryListBox = nullptr;
    // The MP3 tab's list; it moves (Relocate) when the settings announce a new music folder
    // (WM_MUSIC_FOLDER_CHANGED).
    TFileListBox* RecordedListBox = nullptr;
    TLumetraUserStationsListBox* UserStationsListBox = nullptr;
    QFrame* BottomControlsPanel = nullptr;
    TRadiostationParamEditComboBox* CountriesComboBox = nullptr;
    TRadiostationParamEditComboBox* GenresComboBox = nullptr;
    // The bitrate filter of the all-stations and favourites lists, the time filter of the history.
    TRadiostationParamFixedComboBox* BitratesComboBox = nullptr;
    QLineEdit* TitleEdit = nullptr;

    QMenu* SystemMenu = nullptr;
    QAction* ShowMainFormMenuItem = nullptr;
    QAction* HideMainFormMenuItem = nullptr;
    // The sleep timer's submenu: off, or stop the player after 15, 30, 60 or 90 minutes (radio items
    // whose data are the minutes).
    QMenu* SleepTimerMenu = nullptr;
    QAction* SleepTimerMenuItem = nullptr;
    QActionGroup* SleepTimerActionGroup = nullptr;
    QAction* SleepTimerOffMenuItem = nullptr;
    QAction* SleepTimer15MenuItem = nullptr;
    QAction* SleepTimer30MenuItem = nullptr;
    QAction* SleepTimer60MenuItem = nullptr;
    QAction* SleepTimer90MenuItem = nullptr;
    QAction* SystemMenuDivider1MenuItem = nullptr;
    QAction* UpdateMenuItem = nullptr;
    QAction* SystemMenuDivider2MenuItem = nullptr;
    QAction* UpdateDBMenuItem = nullptr;
    QAction* SystemMenuDivider5MenuItem = nullptr;
    QAction* OptionsMenuItem = nullptr;
    QAction* MusicFolderMenuItem = nullptr;
    QAction* SystemMenuDivider3MenuItem = nullptr;
    QAction* AboutLumetraMenuItem = nullptr;
    QAction* SystemMenuDivider4MenuItem = nullptr;
    QAction* CloseMenuItem = nullptr;

    QMenu* ListBoxPopupMenu = nullptr;
    QAction* PlayMenuItem = nullptr;
    QAction* StopMenuItem = nullptr;
    QAction* AddToFavouritesMenuItem = nullptr;
    QAction* RemoveFromFavouritesMenuItem = nullptr;
    QAction* FavHistDividerMenuItem = nullptr;
    QAction* RemoveFromHistoryMenuItem = nullptr;
    QAction* ClearHistoryMenuItem = nullptr;
    QAction* EditUserStationMenuItem = nullptr;
    QAction* DeleteUserStationMenuItem = nullptr;
    QAction* CopyDividerMenuItem = nullptr;
    QAction* CopyTitleMenuItem = nullptr;
    QAction* CopyTagsMenuItem = nullptr;
    QAction* PlayFileDividerMenuItem = nullptr;
    QAction* FileLocationMenuItem = nullptr;
    QAction* DeleteFileMenuItem = nullptr;

    QMenu* RecordModeButtonPopupMenu = nullptr;
    QActionGroup* RecordModeActionGroup = nullptr;
    QAction* CurrentTrackFromBeginningMenuItem = nullptr;
    QAction* CurrentTrackFromBeginningAndSoOnMenuItem = nullptr;
    QAction* StreamFromNowMenuItem = nullptr;

    // Event handlers, wired by InitializeInterface.
    void PlayButtonClick();
    void StopButtonClick();
    void RecordButtonClick();
    void RecordModeButtonPopupMenuItemClick(QAction* item);
    void RecordModeButtonMenuCloseEvent();
    void VolumeGaugeChange();
    void MainPageControlTabChange();
    void MainPageControlDrawTabEvent(QPainter& painter, int index, const QRect& rect, bool active);
    QString TabCaption(int index) const;
    void SystemMenuPopupEvent();
    void SystemMenuItemClickEvent(QAction* item);
    void SleepTimerMenuItemClick(QAction* item);
    TSleepTimer& SleepTimer() const { return *FSleepTimer; }
    void SkinMainFormSkinMenuOpen();
    void SkinMainFormMouseUpEvent(const QString& objectName);
    void ListBoxPopupMenuPopupEvent();
    void ListBoxPopupMenuItemClickEvent(QAction* item);
    void LumetraTrayIconDblClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Hiding the window hides an open about or settings window and marks it; showing the window shows
    // each marked one again.
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The first paint is logged ("main window painted") once it is on the screen: start-up is timed
    // from outside up to that line.
    void paintEvent(QPaintEvent* event) override;

private:
    friend class TMainFormPlayerControl;

    void FormCreate();
    void PlaceForm();
    void InitializePlayback();
    void AutoPlayOnStartUp();
    // Shows the list of the tab code (0 all stations, 1 my stations by stream address, 2 favourites,
    // 3 history) and plays the station there; false when it is not in that list.
    bool PlayStationOfTab(int tab, const QString& station);
    // The sleep timer ran out: the stop button's stop, which saves what the recording mode demands.
    void SleepTimerExpired();
    bool FormCloseQuery();
    void ShowAndSwitchTo();
    void HideToTray();
    QList<TLumetraDialogForm*> CompanionForms() const;

    // The station list of a tab; null for the my-stations and MP3 tabs.
    TLumetraCustomListBox* StationListOfTab(int index) const;
    void ConnectDataBaseEvents();
    // A data file could not be saved: the person learns that its previous content is kept.
    void DataFileSaveFailed(const QString& filePath, const QString& error);
    // Plays the user station of the stream address on its tab; false when no user station has it.
    bool PlayUserStation(const QString& streamURL);
    void RecordingSaveFailed(const TMessage& message);
    // The recorder has written a file (on whichever thread saved it): the MP3 list shows it.
    void RadioStreamSaveEvent(const QString& filePath);
    bool ConfirmFileDeletion(const QString& filePath);

    void RadioStreamEvent(TMessage& message);
    void AudioFileEvent(TMessage& message);
    void LanguageChanged(TMessage& message);
    void OnPlay();
    void OnStop();
    void OnConnectionEnd(bool isAborted);
    void OnRecordingStart(int mode);
    void OnRecordingEnd();
    // The hints of the record button pair name the recording mode in effect; none while not recording.
    void SetRecordHints();

    void RecordButtonMouseEvent(QEvent* event);
    void RecordModeButtonMouseEvent(QEvent* event);
    void OpenRecordModeMenu();

    TLumetraMasterForm* FMasterForm;
    TLumetraUpdateDBForm* FUpdateDBForm = nullptr;
    std::shared_ptr<IUpdateOfferDialog> FUpdateOfferDialog;
    std::unique_ptr<TLumetraDataBases> FDataBases;
    std::unique_ptr<TMessageWindow> FMessageWindow;
    std::unique_ptr<TSleepTimer> FSleepTimer;
    std::unique_ptr<TMainFormPlayerControl> FPlayerControl;
    // The media controls and notifications of the desktop; made once the window is complete.
    std::unique_ptr<TDesktopIntegration> FDesktop;
    bool FIsAutoPlayingStarted = false;
    bool FIsAlreadyClosing = false;
    bool FIsInitialized = false;
    bool FIsPainted = false;
    bool FIsRecordButtonDown = false;
    // The recording mode that reRecordingStart reported; 0 while not recording.
    int FRecordingMode = 0;
    // The record-mode menu's closing releases the record-mode button only while the mouse is not over
    // that button (a press there opens the menu again instead).
    bool FIsMenuCloseAttached = true;
};
