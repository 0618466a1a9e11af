/*
 * Runs the my-stations tab. The list box owns the user stations accessor and keeps the playing
 * state its rows read. Each playback message goes through FollowPlaybackEvent, which updates the
 * list's playing fields and the one-second timer and returns which rows to reload. Each row's
 * LoadItem then rebuilds its title, second line, timer and picture from those fields. Title search
 * changes reach the accessor's filter, whose callback resets the active row and refreshes. An add
 * strip follows the last visible row, and Activate must run before rows animate their pictures or
 * the search field applies.
 */
#include "ui/lists/TLumetraUserStationsListBoxUnit.h"

#include <QAction>
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

#include "audio/TRadioStreamThreadUnit.h"
#include "catalogue/TLumetraUserStationsDataUnit.h"
#include "core/LumetraMessages.h"
#include "core/TLumetraRegistrySettingsUnit.h"
#include "localization/LumetraLocalizationUnit.h"
#include "platform/skin/TSkinFonts.h"
#include "ui/lists/TLumetraListPanelUnit.h"
#include "ui/windows/TLumetraUserStationFormUnit.h"

namespace {

// Left edge of the title and the second line, leaving room for the 11-pixel state picture placed
// at x 7.
constexpr int KTitleLeft = 24;
// Tab index that PlaySelected stores next to the auto-play address.
constexpr std::uint8_t KUserStationsTabSheet = 1;

} // namespace

TLumetraUserStationsListBox::TLumetraUserStationsListBox(QObject* owner, QWidget* scrollBox, QScrollBar* scrollBar,
                                                         TPanelClass panelClass)
    : TPopupMenuListBox(owner, scrollBox, scrollBar, std::move(panelClass)),
      FAddUserStationPanel(new QLabel(scrollBox)), FTimer(new QTimer(owner))
{
    // The timer is handed to FollowPlaybackEvent with each playback message; each tick advances
    // the elapsed time and reloads the playing row.
    FTimer->setInterval(1000);
    connect(FTimer, &QTimer::timeout, this, &TLumetraUserStationsListBox::TimerTick);

    QLabel* strip = FAddUserStationPanel;
    strip->setObjectName(QStringLiteral("AddUserStationPanel"));
    strip->setAlignment(Qt::AlignCenter);
    strip->setTextFormat(Qt::PlainText);
    strip->setAutoFillBackground(true);
    QFont font = SkinFont(QString::fromLatin1(KArialFontFamily), 8);
    font.setUnderline(true);
    strip->setFont(font);
    QPalette palette = strip->palette();
    palette.setColor(QPalette::Window, QColor(14, 44, 45));
    palette.setColor(QPalette::WindowText, QColor(112, 146, 147));
    strip->setPalette(palette);
    strip->setCursor(Qt::PointingHandCursor);
    // Spans the scroll box's content width at the top; PlaceAddUserStationPanel moves it under the
    // rows once there are any.
    strip->setGeometry(0, 0, scrollBox->contentsRect().width(), KAddUserStationPanelHeight);
    // Clicks on the strip arrive in this list's eventFilter, which turns a left release inside it
    // into AddUserStation.
    strip->installEventFilter(this);
    strip->show();
    // Scrolling moves the rows, so the strip is placed again after every scroll bar change.
    connect(this, &TDynamicListBox::AfterScrollBarChange, this, [this] { PlaceAddUserStationPanel(); });
}

TLumetraUserStationsListBox::~TLumetraUserStationsListBox()
{
    // Drops the search field connections, whose slots capture this list.
    UnbindControls();
    // The filter callback set in SetData captures this, so it is cleared before the list goes
    // away.
    if (FDBData)
        FDBData->UserStationsFilter().SetOnDataFiltered(nullptr);
}

int TLumetraUserStationsListBox::GetItemsCount() const
{
    // 0 until SetData has given the list an accessor.
    return FDBData ? FDBData->RecordCount() : 0;
}

std::int64_t TLumetraUserStationsListBox::GetItemsHeight() const
{
    // Adds the strip's 20 pixels so the scroll range reaches below the last row, e.g. a base
    // height of 180 becomes 200.
    return TPopupMenuListBox::GetItemsHeight() + KAddUserStationPanelHeight;
}

void TLumetraUserStationsListBox::SetData(std::unique_ptr<TLumetraUserStationsData> dbData)
{
    // The new accessor is dereferenced right after, so it must not be null; the previous accessor
    // is released here together with its filter callback.
    FDBData = std::move(dbData);
    ResetRows();
    TUserStationsFilter& filter = FDBData->UserStationsFilter();
    filter.RefreshCounters();
    // From now on every filter run resets the active row and refreshes, unless
    // SkipNextDataFilteredEvent asked to let one run pass.
    filter.SetOnDataFiltered([this] { OnDataFilteredEvent(); });
    PlaceAddUserStationPanel();
}

void TLumetraUserStationsListBox::RefreshData()
{
    TPopupMenuListBox::RefreshData();
    PlaceAddUserStationPanel();
}

void TLumetraUserStationsListBox::PlaceAddUserStationPanel()
{
    // Row Index, not screen order, picks the last row, and hidden rows do not count.
    const TDynamicListPanel* last = nullptr;
    for (const TDynamicListPanel* row : ActualItems())
        if (!row->isHidden() && (!last || row->Index() > last->Index()))
            last = row;
    // The strip's top is the last row's bottom: a row at y 90 that is 45 high puts it at y 135.
    // With no visible row it sits at the top.
    FAddUserStationPanel->move(0, last ? last->y() + last->height() : 0);
}

bool TLumetraUserStationsListBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FAddUserStationPanel) {
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // Only a left release still inside the strip adds a station, so pressing and then
            // dragging off the strip does nothing.
            if (mouse->button() == Qt::LeftButton && FAddUserStationPanel->rect().contains(mouse->position().toPoint()))
                AddUserStation();
            // Every release on the strip is consumed; its other events go on as usual.
            return true;
        }
        return false;
    }
    // Every other object goes through the base filter first; after a resize of the scroll box the
    // strip is placed again.
    const bool handled = TPopupMenuListBox::eventFilter(watched, event);
    if (watched == ScrollBox() && event->type() == QEvent::Resize)
        PlaceAddUserStationPanel();
    return handled;
}

void TLumetraUserStationsListBox::Activate()
{
    FActivated = true;
    // Old connections are dropped first so that repeated activations never bind the search field
    // twice.
    UnbindControls();
    if (TitleEdit) {
        // With a search field set, Activate needs the accessor from SetData; the field is bound
        // with the filter's current title, and each text change restyles it and filters again.
        TUserStationsFilter& filter = FDBData->UserStationsFilter();
        FBindings = BindTitleEdit(TitleEdit, this, filter.TitleFilter(), [this, &filter](const QString& text) {
            ApplyTitleEditSkin(TitleEdit);
            filter.SetTitleFilter(text);
        });
    }
    // Rows load their state pictures only while the list is activated, so every visible row is
    // reloaded now.
    RepaintVisibleItems();
}

void TLumetraUserStationsListBox::Deactivate()
{
    FActivated = false;
    // While deactivated, RepaintPlayingItem and the rows' language reloads do nothing, and the
    // state pictures keep their last state.
    UnbindControls();
}

void TLumetraUserStationsListBox::UnbindControls()
{
    for (const QMetaObject::Connection& binding : FBindings)
        disconnect(binding);
    FBindings.clear();
}

// Unlike the station lists, the selected stream survives a filter run: Enter still plays it while no
// row is active.
void TLumetraUserStationsListBox::OnDataFilteredEvent()
{
    // A skip request is one-shot: it swallows exactly the next filter run and is cleared.
    if (FSkipNextDataFilteredEventFlag) {
        FSkipNextDataFilteredEventFlag = false;
        return;
    }
    // Resets the active row, then reloads the rows for the filtered records; SelectedItemStreamURL
    // is left untouched.
    ResetActiveItemIndex();
    RefreshData();
}

void TLumetraUserStationsListBox::PlaySelected()
{
    // Nothing is stored until a selected row has loaded.
    if (SelectedItemStreamURL.isEmpty())
        return;
    TRadioStreamThread::Play(SelectedItemStreamURL, false);
    // The played address and this tab are stored for auto-play at the next start.
    TLumetraRegistrySettings::SetAutoPlayOnStartUpData(SelectedItemStreamURL);
    TLumetraRegistrySettings::SetAutoPlayOnStartUpTabSheet(KUserStationsTabSheet);
}

void TLumetraUserStationsListBox::RepaintPlayingItem()
{
    // While deactivated, no row is reloaded for playback changes.
    if (!FActivated)
        return;
    // Every visible row with the playing address reloads, so duplicate addresses all update.
    for (TDynamicListPanel* row : ActualItems())
        if (!row->isHidden() && static_cast<TLumetraUserStationsListPanel*>(row)->StreamURL == PlayingStreamURL)
            row->Repaint();
}

void TLumetraUserStationsListBox::TimerTick()
{
    // Advances the elapsed time by one tick before the playing row reloads and shows it.
    PlayingPanelState.Timer = NextPlayTimerTick(PlayingPanelState.Timer);
    RepaintPlayingItem();
}

void TLumetraUserStationsListBox::PlaybackEventMessage(const TMessage& message)
{
    // FollowPlaybackEvent updates the playing address, error address, error code, panel state and
    // timer from the message, and its result chooses how many rows reload.
    switch (FollowPlaybackEvent({pqStreamURL, PlayingStreamURL, ErrorStationStreamURL, ErrorCode}, PlayingPanelState,
                                *FTimer, message)) {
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

void TLumetraUserStationsListBox::LanguageChangedMessage()
{
    // Only the strip's caption changes here; each row reloads its own texts through HandleMessage.
    FAddUserStationPanel->setText(LocalizationManager->GetText(QStringLiteral("AddUserStationPanel_Caption")));
}

bool TLumetraUserStationsListBox::ShowEditor()
{
    TLumetraUserStationsData* data = FDBData.get();
    // The validator gets the typed title and address and the editing index, and fills message when
    // it rejects them; the result is true only for QDialog::Accepted.
    return UserStationForm->ShowModal([data](const QString& title, const QString& streamURL, int editingIndex,
                                             QString& message) {
               return data->IsValidUserStation(title, streamURL, editingIndex, message);
           }) == QDialog::Accepted;
}

void TLumetraUserStationsListBox::AddUserStation()
{
    // Without an editor or an accessor, nothing happens.
    if (!UserStationForm || !FDBData)
        return;
    UserStationForm->SetFormMode(fmAdding);
    if (!ShowEditor())
        return;
    FDBData->Add(UserStationForm->TitleEdit->text(), UserStationForm->StreamURLEdit->text());
    FDBData->UserStationsFilter().SetTitleFilter(QString());
}

void TLumetraUserStationsListBox::EditUserStation(int panelIndex)
{
    if (!UserStationForm || !FDBData)
        return;
    UserStationForm->SetFormMode(fmEditing);
    // Set before the dialog opens; ShowEditor's validator receives it as editingIndex.
    UserStationForm->SetEditingStationIndex(panelIndex);
    // Rows are zero-based here: row 0 fills the dialog from GetTitle(0).
    UserStationForm->TitleEdit->setText(FDBData->GetTitle(panelIndex));
    UserStationForm->StreamURLEdit->setText(FDBData->GetStreamURL(panelIndex));
    if (!ShowEditor())
        return;
    // Edit takes a one-based record number, so row 0 becomes record 1.
    FDBData->Edit(panelIndex + 1, UserStationForm->TitleEdit->text(), UserStationForm->StreamURLEdit->text());
    FDBData->UserStationsFilter().SetTitleFilter(QString());
}

void TLumetraUserStationsListBox::ScrollBoxKeyDown(int key, Qt::KeyboardModifiers shift)
{
    // Both Return and keypad Enter play the stored selection; every other key goes to the base
    // scrolling.
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        PlaySelected();
    else
        TPopupMenuListBox::ScrollBoxKeyDown(key, shift);
}

void TLumetraUserStationsListBox::PopupMenuPopupEvent(QMenu* menu)
{
    TPopupMenuListBox::PopupMenuPopupEvent(menu);
    // The cast expects this list's row class; it is null when the menu has no row.
    const auto* row = static_cast<const TLumetraUserStationsListPanel*>(GetPopupPanel());
    if (!row)
        return;
    // A playing station offers Stop, and Copy tags once tags have arrived; Edit and Delete are
    // hidden while it plays.
    const bool playing = row->IsPlayingStream();
    ShowMenuItem(menu, TStationMenuItems::Stop, playing);
    ShowMenuItem(menu, TStationMenuItems::Play, !playing);
    ShowMenuItem(menu, TStationMenuItems::EditUserStation, !playing);
    ShowMenuItem(menu, TStationMenuItems::DeleteUserStation, !playing);
    ShowMenuItem(menu, TStationMenuItems::CopyTitle);
    ShowMenuItem(menu, TStationMenuItems::CopyTags, playing && !PlayingPanelState.Tags.isEmpty());
}

void TLumetraUserStationsListBox::PopupMenuItemClickEvent(QAction* item)
{
    // -1 means the menu was not opened on a popup-menu row, so nothing happens.
    const int index = GetPopupItemIndex();
    if (index < 0)
        return;
    // Play uses the stored selection rather than index, Delete takes the same one-based number as
    // Edit, and Copy tags copies the list's current UTF-8 tags.
    if (IsMenuItem(item, TStationMenuItems::Play))
        PlaySelected();
    else if (IsMenuItem(item, TStationMenuItems::Stop))
        TRadioStreamThread::Stop();
    else if (IsMenuItem(item, TStationMenuItems::CopyTitle))
        QGuiApplication::clipboard()->setText(FDBData->GetTitle(index));
    else if (IsMenuItem(item, TStationMenuItems::CopyTags))
        QGuiApplication::clipboard()->setText(QString::fromUtf8(PlayingPanelState.Tags));
    else if (IsMenuItem(item, TStationMenuItems::DeleteUserStation))
        FDBData->Delete(index + 1);
    else if (IsMenuItem(item, TStationMenuItems::EditUserStation))
        EditUserStation(index);
}

TLumetraUserStationsListPanel::TLumetraUserStationsListPanel(TLumetraUserStationsListBox& listBox)
    : TPopupMenuListPanel(listBox), StateImage(new QLabel(this)), TitleLabel(new TDynamicListLabel(this)),
      TimerLabel(new TDynamicListLabel(this)), InfoLabel(new TDynamicListLabel(this))
{
    // LoadItem gives a playing row that is not selected its own darker colour; these two cover the
    // other rows.
    DefaultColor = QColor(24, 30, 32);
    ActiveColor = QColor(39, 49, 52);
    // The state picture is an 11-pixel square left of KTitleLeft, hidden until LoadStatePicture
    // shows it.
    StateImage->setGeometry(7, 7, 11, 11);
    StateImage->hide();
    TitleLabel->setFont(SkinFont(QString::fromLatin1(KSegoeUIFontFamily), 12));
    TitleLabel->move(KTitleLeft, 1);
    TimerLabel->setFont(SkinFont(QString::fromLatin1(KSegoeUIFontFamily), 10));
    InfoLabel->setFont(SkinFont(QString::fromLatin1(KArialFontFamily), 8));
    SetTextColor(InfoLabel, QColor(109, 109, 109));
    // The second line starts 4 pixels below the title font's natural height.
    InfoLabel->move(KTitleLeft, TitleLabel->y() + TitleLabel->sizeHint().height() + 4);
}

TLumetraUserStationsListBox& TLumetraUserStationsListPanel::ListBox() const
{
    return static_cast<TLumetraUserStationsListBox&>(TPopupMenuListPanel::ListBox());
}

bool TLumetraUserStationsListPanel::IsPlayingStream() const
{
    // An empty address never counts as playing, even when PlayingStreamURL is empty too.
    return !StreamURL.isEmpty() && StreamURL == ListBox().PlayingStreamURL;
}

void TLumetraUserStationsListPanel::LoadItem()
{
    TLumetraUserStationsData* stations = ListBox().DBData();
    // A row whose index is past the filtered records, e.g. Index 3 with 3 records, returns without
    // loading.
    if (!stations || stations->RecordCount() < Index() + 1)
        return;
    // Read first, because every later step compares it with the playing and error addresses.
    StreamURL = stations->GetStreamURL(Index());
    const TPlayingPanelState& state = ListBox().PlayingPanelState;
    LoadInfoLine();
    // The timer label loads before the title, whose width limit subtracts the label's width while
    // playing.
    LoadTimerLabel(TimerLabel, IsPlayingStream(), state, width(), TitleLabel->y());
    LoadTitle();
    // The state picture only changes in an activated list.
    if (ListBox().Activated())
        LoadStatePicture(StateImage, IsPlayingStream(), state, IsSelected());
    // The selected row publishes its address, which PlaySelected uses later.
    if (IsSelected())
        ListBox().SelectedItemStreamURL = StreamURL;
    // A row that is both selected and playing takes the selection colour.
    SetRowColor(IsPlayingStream() && !IsSelected() ? QColor(12, 20, 23) : IsSelected() ? ActiveColor : DefaultColor);
}

void TLumetraUserStationsListPanel::LoadTitle()
{
    const TPlayingPanelState& state = ListBox().PlayingPanelState;
    // Width left for the title: a 300-pixel row with a 50-pixel timer while playing leaves 300 -
    // 24 - 60 = 216 pixels.
    int limit = width() - KTitleLeft;
    if (IsPlayingStream() && (state.State == psPlaying || state.State == psRecording))
        limit -= TimerLabel->width() + 10;
    // The accessor is read without a null check; LoadItem calls this only after its record check.
    TitleLabel->setText(TitleLabel->CropText(ListBox().DBData()->GetTitle(Index()), limit));
    TitleLabel->adjustSize();
    SetTextColor(TitleLabel, GetTitleColor(IsPlayingStream(), state));
}

void TLumetraUserStationsListPanel::SetInfoText(const QString& text, const QString& hint)
{
    InfoLabel->setText(text);
    InfoLabel->adjustSize();
    InfoLabel->setToolTip(hint);
}

void TLumetraUserStationsListPanel::LoadInfoLine()
{
    const TLumetraUserStationsListBox& list = ListBox();
    const int limit = width() - InfoLabel->x();
    TPlayingInfoLine line{TPlayingInfoLine::ikOwnLine, {}};
    // The failed station's error text comes first; otherwise the playing row shows its state or
    // tags, and any other row shows its address.
    if (StreamURL == list.ErrorStationStreamURL)
        line = {TPlayingInfoLine::ikText, GetPlaybackErrorText(list.ErrorCode)};
    else if (IsPlayingStream())
        line = GetPlayingInfoLine(list.PlayingPanelState);
    // A playing row without tags also falls back to its address.
    if (line.Kind == TPlayingInfoLine::ikOwnLine)
        line.Text = StreamURL;
    bool cropped = false;
    const QString shown = InfoLabel->CropText(line.Text, limit, cropped);
    // The tooltip holds the full tags only when they were cropped; state texts, errors and
    // addresses get no tooltip.
    SetInfoText(shown, line.Kind == TPlayingInfoLine::ikTags && cropped ? line.Text : QString());
}

void TLumetraUserStationsListPanel::PanelDblClick()
{
    // Plays the stored selection, then reloads every visible row so that the old and new playing
    // rows both update.
    ListBox().PlaySelected();
    ListBox().RepaintVisibleItems();
}

void TLumetraUserStationsListPanel::HandleMessage(TMessage& message)
{
    // Hidden rows and rows of an inactive list skip the reload.
    if (message.Msg == WM_LANGUAGE_CHANGED && ListBox().Activated() && !isHidden())
        LoadItem();
}
