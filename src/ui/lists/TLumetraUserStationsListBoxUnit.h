#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QMetaObject>
#include <QString>

#include "platform/messages/TMessageWindow.h"
#include "ui/LumetraUiUtils.h"
#include "ui/lists/TLumetraListBoxUnit.h"
#include "ui/lists/TPopupMenuListBoxUnit.h"

class QLabel;
class QLineEdit;
class QTimer;
class TLumetraUserStationForm;
class TLumetraUserStationsData;

// The list of the user's own stations (the my-stations tab): a title and a stream address each, read
// through its data accessor (owned by the list). It follows the playback events the main window hands
// it like the station lists do, keyed by stream address, and plays a station by handing its address to
// the playback thread (no playlist, no bitrate, no history entry). Only the title search filters it.
// Below the last row a strip ("AddUserStationPanel_Caption") opens the editor to add a station; the
// list's menu edits and deletes a station that is not playing. User-interface thread only.
class TLumetraUserStationsListBox : public TPopupMenuListBox
{
    Q_OBJECT
public:
    static constexpr int KAddUserStationPanelHeight = 20;

    // The elapsed-time timer belongs to the owner; the strip is made in the scroll box.
    TLumetraUserStationsListBox(QObject* owner, QWidget* scrollBox, QScrollBar* scrollBar, TPanelClass panelClass);
    ~TLumetraUserStationsListBox() override;

    // The accessor's record count as the title search leaves it; 0 without data.
    int GetItemsCount() const override;
    // The rows' height and the strip's, so the strip can be scrolled into view under the last row.
    std::int64_t GetItemsHeight() const override;
    using TPopupMenuListBox::SetData;
    // Takes the accessor (owned from now on), returns to the first item, listens to its filter and
    // places the strip.
    void SetData(std::unique_ptr<TLumetraUserStationsData> dbData);
    void RefreshData() override;

    // Binds the title search field to this list's filter and reloads every row.
    void Activate();
    void Deactivate();
    bool Activated() const { return FActivated; }

    // Plays the stream of the row selected last (also when no row is active since a filter run) and
    // stores it for the next start.
    void PlaySelected();
    // Keeps selection and position at the next filter run.
    void SkipNextDataFilteredEvent() { FSkipNextDataFilteredEventFlag = true; }
    // A WM_RADIO_STREAM_EVENT handed on by the main window.
    void PlaybackEventMessage(const TMessage& message);
    // A WM_LANGUAGE_CHANGED handed on by the main window: the strip's text.
    void LanguageChangedMessage();
    // Reloads the rows of the station being played (only while activated).
    void RepaintPlayingItem();

    // Opens the editor to add a station; a confirmed station is stored and the title search is
    // cleared so that the list shows every station (the search field keeps its text).
    void AddUserStation();
    // Opens the editor on the row's station; a confirmed change is stored and the search cleared.
    void EditUserStation(int panelIndex);

    void PopupMenuPopupEvent(QMenu* menu) override;
    void PopupMenuItemClickEvent(QAction* item) override;

    TLumetraUserStationsData* DBData() const { return FDBData.get(); }
    QLabel* AddUserStationPanel() const { return FAddUserStationPanel; }
    QTimer* Timer() const { return FTimer; }

    QString PlayingStreamURL;
    TPlayingPanelState PlayingPanelState;
    QString ErrorStationStreamURL;
    int ErrorCode = 0;
    // The stream address of the active row, set when that row loads.
    QString SelectedItemStreamURL;
    // The title search field; its first action, when it has one, is its clear button.
    QLineEdit* TitleEdit = nullptr;
    // The editor used to add and edit stations; without one, adding and editing do nothing.
    TLumetraUserStationForm* UserStationForm = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void ScrollBoxKeyDown(int key, Qt::KeyboardModifiers shift) override;

private:
    void OnDataFilteredEvent();
    // Puts the strip right under the visible row with the greatest index, or at the top without rows.
    void PlaceAddUserStationPanel();
    // Shows the editor with the accessor's validation; true when the person confirmed.
    bool ShowEditor();
    void TimerTick();
    void UnbindControls();

    bool FSkipNextDataFilteredEventFlag = false;
    bool FActivated = false;
    std::unique_ptr<TLumetraUserStationsData> FDBData;
    QLabel* FAddUserStationPanel;
    QTimer* FTimer;
    std::vector<QMetaObject::Connection> FBindings;
};

// The row of the user stations list: the title, and on its second line the stream address (or the live
// state while it plays), the elapsed time and the state picture. Rows are 45 pixels high.
class TLumetraUserStationsListPanel : public TPopupMenuListPanel, public IMessageHandler
{
    Q_OBJECT
public:
    explicit TLumetraUserStationsListPanel(TLumetraUserStationsListBox& listBox);

    TLumetraUserStationsListBox& ListBox() const;
    // The list plays this row's stream address.
    bool IsPlayingStream() const;

    void LoadItem() override;
    // Plays the station.
    void PanelDblClick() override;
    // WM_LANGUAGE_CHANGED: a row of an activated list reloads its texts.
    void HandleMessage(TMessage& message) override;

    QLabel* StateImage;
    TDynamicListLabel* TitleLabel;
    TDynamicListLabel* TimerLabel;
    TDynamicListLabel* InfoLabel;
    // The stream address of the record shown, read when the row loads.
    QString StreamURL;

private:
    void LoadInfoLine();
    void LoadTitle();
    void SetInfoText(const QString& text, const QString& hint = {});
};
