/*
 * Turns playback-thread messages into what a station list shows, and runs the list itself.
 * FollowPlaybackEvent handles the request, the stop and the error against the list's own station
 * keys, and passes every other event to FollowPlayingState. Both update one TPlayingPanelState and
 * say which rows to repaint. TLumetraCustomListBox owns the data accessor and listens to its
 * filter. It binds the shared filter controls on Activate and releases the title-field connections
 * on Deactivate. A one-second QTimer advances the playing row's elapsed time. TLumetraListBox adds
 * a bitrate control, and TLumetraHistoryListBox adds a time control plus history menu items.
 */
#include "ui/lists/TLumetraListBoxUnit.h"

#include <chrono>

#include <QAction>
#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTimer>

#include "audio/TRadioStreamThreadUnit.h"
#include "catalogue/TLumetraDBDataUnit.h"
#include "core/LumetraMessages.h"
#include "core/TLumetraRegistrySettingsUnit.h"
#include "ui/LumetraUiUtils.h"
#include "ui/controls/TRadiostationParamComboBoxUnit.h"
#include "ui/lists/TLumetraListPanelUnit.h"

namespace {

// Elapsed time is kept in days, so a millisecond count is divided by this: 1000 ms gives about
// 0.0000116 days.
constexpr double KMillisecondsPerDay = 86400000.0;

// Milliseconds on the clock the playback thread stamps its title changes with.
std::uint32_t TickCount()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // Truncating to 32 bits makes the count wrap about every 49.7 days (2^32 ms).
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

} // namespace

bool FollowPlayingState(TPlayingPanelState& state, QTimer& timer, const TMessage& message)
{
    // Stopping before starting makes the next tick fall a full second after the reset, and the
    // elapsed time goes back to zero.
    const auto restartTimer = [&] {
        timer.stop();
        state.Timer = 0;
        timer.start();
    };
    // WParam carries the event type; the payload is read per case through the message helpers.
    switch (static_cast<TRadioStreamEventType>(message.WParam)) {
    case reConnectionEnd:
        // A connection end only matters after a reconnect attempt set IsReconnecting; otherwise no
        // repaint is asked for.
        if (!state.IsReconnecting)
            return false;
        state.IsReconnecting = false;
        return true;
    case reBuffering:
        // The rows show the buffer fill while the station connects.
        if (state.State != psConnecting && state.State != psBuffering)
            return false;
        state.State = psBuffering;
        state.BufferingPercent = GetMessageInteger(message);
        return true;
    case reTitleChanged: {
        const QByteArray title = GetMessageAnsiString(message);
        // Any title change also settles the state: recording when the thread has a non-zero record
        // mode, playing otherwise.
        state.State = TRadioStreamThread::RecordMode() != 0 ? psRecording : psPlaying;
        // A repeated identical title does not reset the elapsed time; the thread must also have a
        // meta title, and record mode 3 is left out.
        if (!TRadioStreamThread::MetaTitle().isEmpty() && title != state.Tags && TRadioStreamThread::RecordMode() != 3)
            restartTimer();
        // The title is stored even when the timer was not restarted, so the next comparison uses
        // the latest title.
        state.Tags = title;
        return true;
    }
    case reRecordingStart:
        state.State = psRecording;
        if (GetMessageInteger(message) == 3)
            restartTimer();
        return true;
    case reRecordingEnd:
        state.State = psPlaying;
        // Elapsed time is recomputed from the thread's last title stamp. For example, 90000 ms
        // later gives 90000 / 86400000 ≈ 0.00104 days. The tick timer keeps running.
        state.Timer = (TickCount() - TRadioStreamThread::TitleTickCount()) / KMillisecondsPerDay;
        return true;
    case rePlaying:
        // QTimer::start also restarts an active timer, so playing always begins from zero elapsed
        // time.
        timer.start();
        state.State = psPlaying;
        state.Timer = 0;
        state.IsWaitingForReconnect = false;
        return true;
    case reLinkState:
        // A zero link state shows a five-second countdown and pauses the ticks; any other value
        // resumes them.
        if (GetMessageInteger(message) == 0) {
            state.IsWaitingForReconnect = true;
            state.ReconnectTimeout = 5;
            timer.stop();
        } else {
            state.IsWaitingForReconnect = false;
            timer.start();
        }
        return true;
    case reReconnectCountdown:
        state.ReconnectTimeout = GetMessageInteger(message);
        return true;
    case reReconnectAttempt:
        // IsReconnecting stays set until reConnectionEnd, so the row keeps showing the attempt
        // number until then.
        state.IsReconnecting = true;
        state.ReconnectAttemptNumber = GetMessageInteger(message);
        state.ReconnectTimeout = 5;
        return true;
    // These events need the list's station keys, so FollowPlaybackEvent handles them; called
    // directly, they change nothing.
    case reQueryPlay:
    case reStopped:
    case reError:
    case reConnectionStart:
    case reRecordingSaveFailed: // the main window tells the person; the row stays as it is
        return false;
    }
    // Values outside the listed event types fall through to here.
    return false;
}

double NextPlayTimerTick(double timer)
{
    // One tick adds 1000 ms in days. After 3600 ticks the timer reaches 3600000 / 86400000 ≈
    // 0.0417 days, which is one hour.
    return timer + 1000 / KMillisecondsPerDay;
}

TPlaybackRepaint FollowPlaybackEvent(const TPlaybackKeys& keys, TPlayingPanelState& state, QTimer& timer,
                                     const TMessage& message)
{
    switch (static_cast<TRadioStreamEventType>(message.WParam)) {
    case reQueryPlay: {
        const TPlayQueryRecord query = GetPlayQueryRecord(message);
        // A request keyed by the other kind of id belongs to another list, so this list leaves its
        // state alone.
        if (query.IDType != keys.Kind)
            return TPlaybackRepaint::None;
        // The new key replaces the old one and any earlier failure is forgotten. Every visible row
        // repaints because both the old and the new playing row change.
        keys.Playing = QString::fromUtf8(query.StringID);
        keys.Failed.clear();
        state.State = psConnecting;
        return TPlaybackRepaint::VisibleRows;
    }
    case reStopped:
        // State is left as it was; the next request sets psConnecting before anything reads it
        // again.
        timer.stop();
        keys.Playing.clear();
        state.BufferingPercent = 0;
        state.Tags.clear();
        return TPlaybackRepaint::VisibleRows;
    case reError:
        // The failing station keeps its Playing key as well; the main window's handling decides
        // the repaint.
        keys.Failed = keys.Playing;
        keys.ErrorCode = GetMessageInteger(message);
        return TPlaybackRepaint::None;
    default:
        // Every other event only affects the playing row, so only that row repaints.
        return FollowPlayingState(state, timer, message) ? TPlaybackRepaint::PlayingRow : TPlaybackRepaint::None;
    }
}

TLumetraCustomListBox::TLumetraCustomListBox(QObject* owner, QWidget* scrollBox, QScrollBar* scrollBar,
                                             TPanelClass panelClass)
    : TPopupMenuListBox(owner, scrollBox, scrollBar, std::move(panelClass)), FTimer(new QTimer(owner))
{
    // One second, matching the 1000 ms that NextPlayTimerTick adds per tick.
    FTimer->setInterval(1000);
    connect(FTimer, &QTimer::timeout, this, &TLumetraCustomListBox::TimerTick);
}

TLumetraCustomListBox::~TLumetraCustomListBox()
{
    // The filter callbacks capture this, so they are cleared before the accessor is destroyed with
    // the other members.
    UnbindControls();
    if (FDBData) {
        FDBData->StationsFilter().SetOnDataFiltered(nullptr);
        FDBData->StationsFilter().SetOnCountryIDSet(nullptr);
        FDBData->StationsFilter().SetOnGenreIDSet(nullptr);
    }
}

int TLumetraCustomListBox::GetItemsCount() const
{
    // No accessor means an empty list rather than an error.
    return FDBData ? FDBData->RecordCount() : 0;
}

void TLumetraCustomListBox::RepaintVisibleItems()
{
    // An inactive list skips reloads, so playback events reaching a hidden tab cost nothing.
    if (FActivated)
        TPopupMenuListBox::RepaintVisibleItems();
}

void TLumetraCustomListBox::RepaintPlayingItem()
{
    if (!FActivated)
        return;
    // Only shown rows whose key matches the playing station reload; hidden pooled rows are
    // skipped.
    for (TDynamicListPanel* row : ActualItems())
        if (static_cast<TLumetraListPanel*>(row)->EncodedID == PlayingStationEncodedID && !row->isHidden())
            row->Repaint();
}

void TLumetraCustomListBox::SetData(std::unique_ptr<TCustomLumetraDBData> dbData)
{
    // Move-assignment destroys any previous accessor here.
    FDBData = std::move(dbData);
    ResetRows();
    TCustomStationsFilter& filter = FDBData->StationsFilter();
    // Counters are refreshed before the callbacks are installed.
    filter.RefreshCounters();
    filter.SetOnDataFiltered([this] { OnDataFilteredEvent(); });
    // Choosing a country shows the counter on the country control's main item and hides it on the
    // genre control; choosing a genre does the reverse.
    filter.SetOnCountryIDSet([this] {
        if (CountriesComboBox)
            CountriesComboBox->SetShowCounterOnMainItem(true);
        if (GenresComboBox)
            GenresComboBox->SetShowCounterOnMainItem(false);
    });
    filter.SetOnGenreIDSet([this] {
        if (CountriesComboBox)
            CountriesComboBox->SetShowCounterOnMainItem(false);
        if (GenresComboBox)
            GenresComboBox->SetShowCounterOnMainItem(true);
    });
}

void TLumetraCustomListBox::UnbindControls()
{
    for (const QMetaObject::Connection& binding : FBindings)
        disconnect(binding);
    FBindings.clear();
}

void TLumetraCustomListBox::BindComboBox(TCustomRadiostationParamComboBox* comboBox,
                                         TCustomParamObjectArray& params, int activeIndex,
                                         std::function<void(int)> choose)
{
    if (!comboBox)
        return;
    // The handler is cleared first, so loading the filter's current choice into the control does
    // not call back into the filter.
    comboBox->OnActiveParamIndexChange = nullptr;
    comboBox->SetParams(&params);
    comboBox->SetActiveParamIndex(activeIndex);
    // Each bind replaces the handler, so a shared control only ever writes to the filter of the
    // list that last bound it.
    comboBox->OnActiveParamIndexChange = [comboBox, choose = std::move(choose)] {
        choose(comboBox->ActiveParamIndex());
    };
}

void TLumetraCustomListBox::Activate()
{
    // The flag is set first so the closing RepaintVisibleItems actually reloads rows.
    FActivated = true;
    // Dropping old title-field connections keeps repeated Activate calls from stacking handlers.
    UnbindControls();
    TCustomStationsFilter& filter = FDBData->StationsFilter();
    // The lambdas hold a reference to this accessor's filter, so Activate must run again after
    // SetData swaps the accessor.
    BindComboBox(CountriesComboBox, FDBData->Countries(), filter.CountryID(),
                 [&filter](int index) { filter.SetCountryID(index); });
    BindComboBox(GenresComboBox, FDBData->Genres(), filter.GenreID(),
                 [&filter](int index) { filter.SetGenreID(index); });
    if (TitleEdit)
        for (const QMetaObject::Connection& binding :
             BindTitleEdit(TitleEdit, this, filter.TitleFilter(),
                           [this](const QString& text) { OnTitleEditChangeEvent(text); }))
            FBindings.push_back(binding);
    RepaintVisibleItems();
}

void TLumetraCustomListBox::Deactivate()
{
    FActivated = false;
    // Combo-box handlers are not cleared here; they stay until another list's Activate replaces
    // them.
    UnbindControls();
}

void TLumetraCustomListBox::OnTitleEditChangeEvent(const QString& text)
{
    // The field's look is updated before the filter runs on the new text.
    ApplyTitleEditSkin(TitleEdit);
    FDBData->StationsFilter().SetTitleFilter(text);
}

void TLumetraCustomListBox::RepaintComboBoxes()
{
    for (TCustomRadiostationParamComboBox* comboBox : {CountriesComboBox, GenresComboBox})
        if (comboBox)
            comboBox->Refresh();
    // This hook lets a subclass refresh its third filter control.
    RepaintFilterComboBoxes();
}

// The base list has no third filter control.
void TLumetraCustomListBox::RepaintFilterComboBoxes() {}

void TLumetraCustomListBox::OnDataFilteredEvent()
{
    // One SkipNextDataFilteredEvent call protects exactly one filter run; every later run resets
    // the position and selection.
    if (FSkipNextDataFilteredEventFlag) {
        FSkipNextDataFilteredEventFlag = false;
    } else {
        // The position and selection are reset before reloading, so the next LoadItem of the
        // selected row fills SelectedItemEncodedID again.
        ResetActiveItemIndex();
        SelectedItemEncodedID.clear();
        RefreshData();
    }
    // The controls refresh even on a skipped run, so their counters follow the new filter result.
    if (FActivated)
        RepaintComboBoxes();
}

void TLumetraCustomListBox::PlaySelected()
{
    // SelectedItemEncodedID is filled by the selected row's LoadItem; it stays empty until a row
    // is selected.
    if (SelectedItemEncodedID.isEmpty())
        return;
    TRadioStreamThread::PlayID(SelectedItemEncodedID, SelectedItemActiveBitrate);
    // The chosen bitrate is stored on the active record so the row offers it again later.
    FDBData->SetActiveBitrate(SelectedItemActiveBitrate, ActiveItemIndex());
    AddToHistory();
    TLumetraRegistrySettings::SetAutoPlayOnStartUpData(SelectedItemEncodedID);
    // Pages other than 2 and 3 are stored as 0; for example, page 1 stores 0.
    TLumetraRegistrySettings::SetAutoPlayOnStartUpTabSheet(
        static_cast<std::uint8_t>(ActivePageIndex == 2 || ActivePageIndex == 3 ? ActivePageIndex : 0));
}

void TLumetraCustomListBox::AddToHistory()
{
    TDataSet& mapped = FDBData->MappedDB();
    // Record numbers start at 1 while item indexes start at 0, so index 4 is record 5.
    mapped.SetRecNo(ActiveItemIndex() + 1);
    // All four fields are read from the mapped record before the history dataset is touched.
    const QString id = mapped.FieldByName(u"ID").AsString();
    const QString country = mapped.FieldByName(u"Country").AsString();
    const QString genre = mapped.FieldByName(u"Genre").AsString();
    const QString title = mapped.FieldByName(u"Title").AsString();
    TDataSet& history = FDBData->HistoryDB();
    // The history is scanned linearly by ID, and at most one earlier entry for this station is
    // removed.
    for (history.First(); !history.Eof(); history.Next()) {
        if (history.FieldByName(u"ID").AsString() == id) {
            // The after-delete handler is suspended around the removal and then put back, so only
            // this deletion bypasses it.
            const TDataSet::TDataSetNotifyEvent afterDelete = history.AfterDelete();
            history.SetAfterDelete(nullptr);
            history.Delete();
            history.SetAfterDelete(afterDelete);
            break;
        }
    }
    history.First();
    history.Insert();
    history.FieldByName(u"ID").SetAsString(id);
    history.FieldByName(u"Country").SetAsString(country);
    history.FieldByName(u"Genre").SetAsString(genre);
    history.FieldByName(u"Title").SetAsString(title);
    // The stamp is the local current time converted to the dataset's date-time type.
    history.FieldByName(u"LastPlayDateTime").SetAsDateTime(QDateTimeToDateTime(QDateTime::currentDateTime()));
    history.Post();
}

void TLumetraCustomListBox::TimerTick()
{
    PlayingPanelState.Timer = NextPlayTimerTick(PlayingPanelState.Timer);
    RepaintPlayingItem();
}

void TLumetraCustomListBox::PlaybackEventMessage(const TMessage& message)
{
    // The keys bind this list's own fields by reference, so FollowPlaybackEvent updates them in
    // place. The list's key kind is the catalogue encoded id.
    switch (FollowPlaybackEvent({pqStationEncodedID, PlayingStationEncodedID, ErrorStationEncodedID, ErrorCode},
                                PlayingPanelState, *FTimer, message)) {
    case TPlaybackRepaint::VisibleRows:
        RepaintVisibleItems();
        break;
    case TPlaybackRepaint::PlayingRow:
        RepaintPlayingItem();
        break;
    case TPlaybackRepaint::None:
        break;
    }
}

void TLumetraCustomListBox::ScrollBoxKeyDown(int key, Qt::KeyboardModifiers shift)
{
    // Return and Enter both play; every other key goes to the base list.
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        PlaySelected();
    else
        TPopupMenuListBox::ScrollBoxKeyDown(key, shift);
}

void TLumetraCustomListBox::PopupMenuPopupEvent(QMenu* menu)
{
    TPopupMenuListBox::PopupMenuPopupEvent(menu);
    // When no row is under the menu, only the base class's handling applies.
    const auto* row = static_cast<const TLumetraListPanel*>(GetPopupPanel());
    if (!row)
        return;
    const bool playing = row->IsPlayingStation();
    // Each pair shows exactly one item: Stop or Play, and Remove or Add for favourites.
    ShowMenuItem(menu, TStationMenuItems::Stop, playing);
    ShowMenuItem(menu, TStationMenuItems::Play, !playing);
    const bool favourite = TLumetraGlobalDBData::IsFavourite(row->DecodedID);
    ShowMenuItem(menu, TStationMenuItems::RemoveFromFavourites, favourite);
    ShowMenuItem(menu, TStationMenuItems::AddToFavourites, !favourite);
    ShowMenuItem(menu, TStationMenuItems::CopyDivider);
    ShowMenuItem(menu, TStationMenuItems::CopyTitle);
    // Copying tags is offered only on the playing row, and only when a stream title has arrived.
    ShowMenuItem(menu, TStationMenuItems::CopyTags, playing && !PlayingPanelState.Tags.isEmpty());
}

void TLumetraCustomListBox::PopupMenuItemClickEvent(QAction* item)
{
    const int index = GetPopupItemIndex();
    // A click outside any row does nothing.
    if (index < 0)
        return;
    if (IsMenuItem(item, TStationMenuItems::Play)) {
        PlaySelected();
    } else if (IsMenuItem(item, TStationMenuItems::Stop)) {
        TRadioStreamThread::Stop();
    } else if (IsMenuItem(item, TStationMenuItems::AddToFavourites)) {
        FDBData->AddToFavouritesDB(index);
        // Visible rows repaint so their favourite buttons show the new state.
        RepaintVisibleItems();
    } else if (IsMenuItem(item, TStationMenuItems::RemoveFromFavourites)) {
        FDBData->RemoveFromFavouritesDB(index);
        RepaintVisibleItems();
    } else if (IsMenuItem(item, TStationMenuItems::CopyTitle)) {
        QGuiApplication::clipboard()->setText(FDBData->GetTitle(index));
    } else if (IsMenuItem(item, TStationMenuItems::CopyTags)) {
        // Tags are kept as UTF-8 bytes and converted here.
        QGuiApplication::clipboard()->setText(QString::fromUtf8(PlayingPanelState.Tags));
    }
}

TLumetraDBData& TLumetraListBox::Data() const
{
    // This cast requires that SetData was given a TLumetraDBData.
    return static_cast<TLumetraDBData&>(*DBData());
}

void TLumetraListBox::Activate()
{
    // The base runs first, so the country, genre and title bindings and the row reload happen
    // before the bitrate control is bound.
    TLumetraCustomListBox::Activate();
    TStationsFilter& filter = Data().Filter();
    BindComboBox(BitratesComboBox, Data().Bitrates(), filter.BitrateID(),
                 [&filter](int index) { filter.SetBitrateID(index); });
}

int TLumetraListBox::BitrateID() const
{
    // Without data the answer is -1, meaning no range is chosen.
    return DBData() ? Data().Filter().BitrateID() : -1;
}

std::pair<int, int> TLumetraListBox::BitrateRange() const
{
    const int id = BitrateID();
    // A choice outside the list gives {0, 0}, as when no range is chosen.
    if (id < 0 || id >= Data().Bitrates().Count())
        return {0, 0};
    const TBitrateRangeObject& range = Data().Bitrates().Items(id);
    return {range.Low, range.High};
}

void TLumetraListBox::RepaintFilterComboBoxes()
{
    if (BitratesComboBox)
        BitratesComboBox->Refresh();
}

TLumetraHistoryDBData& TLumetraHistoryListBox::Data() const
{
    return static_cast<TLumetraHistoryDBData&>(*DBData());
}

void TLumetraHistoryListBox::Activate()
{
    TLumetraCustomListBox::Activate();
    THistoryStationsFilter& filter = Data().Filter();
    // The time choice is bound the same way as the base controls, to this list's history filter.
    BindComboBox(TimesComboBox, Data().Times(), filter.TimeID(), [&filter](int index) { filter.SetTimeID(index); });
}

void TLumetraHistoryListBox::RepaintFilterComboBoxes()
{
    if (TimesComboBox)
        TimesComboBox->Refresh();
}

void TLumetraHistoryListBox::PopupMenuPopupEvent(QMenu* menu)
{
    // The history menu shows everything the base menu shows plus a divider and the two history
    // items.
    TLumetraCustomListBox::PopupMenuPopupEvent(menu);
    ShowMenuItem(menu, TStationMenuItems::FavHistDivider);
    ShowMenuItem(menu, TStationMenuItems::RemoveFromHistory);
    ShowMenuItem(menu, TStationMenuItems::ClearHistory);
}

void TLumetraHistoryListBox::PopupMenuItemClickEvent(QAction* item)
{
    if (IsMenuItem(item, TStationMenuItems::RemoveFromHistory)) {
        const int index = GetPopupItemIndex();
        if (index < 0)
            return;
        // Item index 2 is mapped record 3; the record is deleted from the mapped dataset.
        Data().MappedDB().SetRecNo(index + 1);
        Data().MappedDB().Delete();
    } else if (IsMenuItem(item, TStationMenuItems::ClearHistory)) {
        Data().ClearHistory();
    } else {
        // Every other item is handled as in any station list.
        TLumetraCustomListBox::PopupMenuItemClickEvent(item);
    }
}
