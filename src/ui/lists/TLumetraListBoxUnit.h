#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QMetaObject>
#include <QString>

#include "core/LumetraMessages.h"
#include "platform/messages/TMessageWindow.h"
#include "ui/lists/TPopupMenuListBoxUnit.h"

class QLineEdit;
class QTimer;
class TCustomLumetraDBData;
class TCustomParamObjectArray;
class TCustomRadiostationParamComboBox;
class TLumetraHistoryDBData;
class TLumetraDBData;

// The state of the row being played.
enum TPlayingStateType
{
    psConnecting = 0,
    psConnectionError = 1,
    psBuffering = 2,
    psPlaying = 3,
    psRecording = 4,
};

// What a station list knows of the station it plays.
struct TPlayingPanelState
{
    TPlayingStateType State = psConnecting;
    int BufferingPercent = 0;
    QByteArray Tags; // the stream title as received (UTF-8); empty when none
    bool IsWaitingForReconnect = false;
    bool IsReconnecting = false;
    int ReconnectTimeout = 0;
    int ReconnectAttemptNumber = 0;
    double Timer = 0; // elapsed listening time in days
};

// Follows the played station's state through a playback event that does not name the station (all but
// the request, the stop and the error, which the lists handle by their own station keys). The timer
// is the list's elapsed-time tick, started and stopped here. Returns whether the playing row is to be
// reloaded.
bool FollowPlayingState(TPlayingPanelState& state, QTimer& timer, const TMessage& message);
// The elapsed time one tick of that timer later, in days.
double NextPlayTimerTick(double timer);

// The rows a playback event asks a station list to repaint.
enum class TPlaybackRepaint
{
    None,
    VisibleRows,
    PlayingRow,
};

// What a station list keeps of the playback, its rows known by keys of one kind (a catalogue station's
// encoded id, or a user station's stream address).
struct TPlaybackKeys
{
    TPlayQueryStringIDType Kind;
    QString& Playing; // the key of the station playing; empty when none
    QString& Failed;  // the key of the station whose play ended in an error
    int& ErrorCode;
};

// Follows any playback event: a request for a station of the list's kind, the stop and the error by the
// list's keys, everything else through FollowPlayingState.
TPlaybackRepaint FollowPlaybackEvent(const TPlaybackKeys& keys, TPlayingPanelState& state, QTimer& timer,
                                     const TMessage& message);

// The menu items a station list shows and acts on, found by object name in the shared list menu.
struct TStationMenuItems
{
    static constexpr const char* Play = "PlayMenuItem";
    static constexpr const char* Stop = "StopMenuItem";
    static constexpr const char* AddToFavourites = "AddToFavouritesMenuItem";
    static constexpr const char* RemoveFromFavourites = "RemoveFromFavouritesMenuItem";
    static constexpr const char* FavHistDivider = "FavHistDividerMenuItem";
    static constexpr const char* RemoveFromHistory = "RemoveFromHistoryMenuItem";
    static constexpr const char* ClearHistory = "ClearHistoryMenuItem";
    static constexpr const char* CopyDivider = "CopyDividerMenuItem";
    static constexpr const char* CopyTitle = "CopyTitleMenuItem";
    static constexpr const char* CopyTags = "CopyTagsMenuItem";
    static constexpr const char* EditUserStation = "EditUserStationMenuItem";
    static constexpr const char* DeleteUserStation = "DeleteUserStationMenuItem";
};

// A list of catalogue stations (all stations, favourites or history). It reads its rows through its
// data accessor (which it owns), keeps the state of the station being played from the playback
// events the main window hands it, plays through the playback thread, and binds the shared filter
// controls to its own filter while its tab is shown (Activate). Rows show what it keeps.
// User-interface thread only.
class TLumetraCustomListBox : public TPopupMenuListBox
{
    Q_OBJECT
public:
    TLumetraCustomListBox(QObject* owner, QWidget* scrollBox, QScrollBar* scrollBar, TPanelClass panelClass);
    ~TLumetraCustomListBox() override;

    // The accessor's filtered record count; 0 without data.
    int GetItemsCount() const override;
    // Reloads rows only while the list is activated.
    void RepaintVisibleItems() override;
    using TPopupMenuListBox::SetData;
    // Takes the accessor (owned from now on), returns to the first item, recounts and listens to the
    // filter.
    void SetData(std::unique_ptr<TCustomLumetraDBData> dbData);

    // Binds the shared filter controls and the title field to this list's filter and reloads.
    virtual void Activate();
    // Unbinds them; the list stops reloading rows on playback events.
    void Deactivate();
    bool Activated() const { return FActivated; }

    // Plays the active row's station at its chosen bitrate, adds it to the history and stores it for
    // the next start.
    void PlaySelected();
    // Keeps selection and position at the next filter run.
    void SkipNextDataFilteredEvent() { FSkipNextDataFilteredEventFlag = true; }
    // A WM_RADIO_STREAM_EVENT handed on by the main window.
    void PlaybackEventMessage(const TMessage& message);

    void PopupMenuPopupEvent(QMenu* menu) override;
    void PopupMenuItemClickEvent(QAction* item) override;

    TCustomLumetraDBData* DBData() const { return FDBData.get(); }
    // The bitrate-range list's choice (-1 for none); only the all-stations and favourites lists have one.
    virtual int BitrateID() const { return -1; }
    // The range of that choice; Low and High are only meaningful when BitrateID() is not -1.
    virtual std::pair<int, int> BitrateRange() const { return {0, 0}; }
    QTimer* Timer() const { return FTimer; }

    bool ShowIndexes = true;
    QString PlayingStationEncodedID;
    TPlayingPanelState PlayingPanelState;
    QString ErrorStationEncodedID;
    int ErrorCode = 0;
    QString SelectedItemEncodedID;
    QString SelectedItemActiveBitrate;
    TCustomRadiostationParamComboBox* CountriesComboBox = nullptr;
    TCustomRadiostationParamComboBox* GenresComboBox = nullptr;
    // The title search field; its first action, when it has one, is its clear button.
    QLineEdit* TitleEdit = nullptr;
    // The main window's page that is shown, for the resume-at-start setting (0, 2 or 3).
    int ActivePageIndex = 0;

protected:
    void ScrollBoxKeyDown(int key, Qt::KeyboardModifiers shift) override;
    virtual void OnDataFilteredEvent();
    // Binds one filter control to one choice of the filter.
    void BindComboBox(TCustomRadiostationParamComboBox* comboBox, TCustomParamObjectArray& params,
                      int activeIndex, std::function<void(int)> choose);
    void RepaintComboBoxes();
    virtual void RepaintFilterComboBoxes();
    void RepaintPlayingItem();
    void AddToHistory();

private:
    void OnTitleEditChangeEvent(const QString& text);
    void TimerTick();
    void UnbindControls();

    bool FSkipNextDataFilteredEventFlag = false;
    bool FActivated = false;
    QTimer* FTimer;
    std::unique_ptr<TCustomLumetraDBData> FDBData;
    std::vector<QMetaObject::Connection> FBindings;
};

// The all-stations and favourites lists: their third filter control chooses a bitrate range.
class TLumetraListBox : public TLumetraCustomListBox
{
    Q_OBJECT
public:
    using TLumetraCustomListBox::TLumetraCustomListBox;

    void Activate() override;
    int BitrateID() const override;
    std::pair<int, int> BitrateRange() const override;

    TCustomRadiostationParamComboBox* BitratesComboBox = nullptr;

protected:
    void RepaintFilterComboBoxes() override;

private:
    TLumetraDBData& Data() const;
};

// The history list: its third filter control chooses a time range; its menu also removes a station
// from the history and clears it.
class TLumetraHistoryListBox : public TLumetraCustomListBox
{
    Q_OBJECT
public:
    using TLumetraCustomListBox::TLumetraCustomListBox;

    void Activate() override;
    void PopupMenuPopupEvent(QMenu* menu) override;
    void PopupMenuItemClickEvent(QAction* item) override;

    TCustomRadiostationParamComboBox* TimesComboBox = nullptr;

protected:
    void RepaintFilterComboBoxes() override;

private:
    TLumetraHistoryDBData& Data() const;
};
