/*
 * Builds and fills one station row. The constructor lays out the title, info line, bitrate choice,
 * timer, state picture and favourite button at fixed pixel positions. LoadItem reloads everything
 * from the owning list's accessor and playing state, in an order where later steps rely on earlier
 * sizes. The free helpers turn a TPlayingPanelState into info-line text, a title colour, a timer
 * label and a state picture. Row events write back: a bitrate change goes to the accessor and may
 * replay the stream, and the favourite button adds or removes the station from the favourites.
 */
#include "ui/lists/TLumetraListPanelUnit.h"

#include <QAbstractItemView>
#include <QLabel>

#include "audio/TRadioStreamThreadUnit.h"
#include "catalogue/TLumetraDBDataUnit.h"
#include "catalogue/TLumetraDBValueConverterUnit.h"
#include "core/LumetraMessages.h"
#include "core/LumetraUtils.h"
#include "localization/LumetraLocalizationUnit.h"
#include "platform/skin/TSkinDataName.h"
#include "platform/skin/TSkinFonts.h"
#include "ui/lists/TLumetraListBoxUnit.h"
#include "ui/lists/TSelectBitrateComboBoxUnit.h"

namespace {

// Row layout, in pixels.
constexpr int KTitleLeft = 24;
constexpr int KInfoLeft = 43;
constexpr int KBitratesLeft = 281;
constexpr int KBitratesTop = 25;
constexpr QSize KBitratesSize(55, 15);
constexpr QSize KFavouriteSize(12, 11);

QString Text(const char* key)
{
    return LocalizationManager->GetText(QString::fromLatin1(key));
}

// A malformed id becomes -1 instead of throwing, so the row still loads and never matches a
// favourite.
std::int32_t DecodeOrInvalid(const QString& id)
{
    try {
        return TLumetraDBValueConverter::DecodeID(id);
    } catch (const EConvertError&) {
        return -1;
    }
}

} // namespace

TPlayingInfoLine GetPlayingInfoLine(const TPlayingPanelState& state)
{
    // The state picks the text: connecting and buffering messages first, then reconnecting, then
    // the countdown, then the stream title, and otherwise the row's own line.
    switch (state.State) {
    case psConnecting:
        return {TPlayingInfoLine::ikText, Text("Radio_Connecting_Text") + QStringLiteral("...")};
    case psBuffering:
        return {TPlayingInfoLine::ikText, Text("Radio_Buffering_Text") + QStringLiteral("...") +
                                              QString::number(state.BufferingPercent) + QStringLiteral("%")};
    case psPlaying:
    case psRecording:
        // A reconnect attempt wins over the countdown; attempt 2 shows the attempt text followed
        // by " #2...".
        if (state.IsReconnecting)
            return {TPlayingInfoLine::ikText, Text("Radio_ReconnectionAttempt_Text") + QStringLiteral(" #") +
                                                  QString::number(state.ReconnectAttemptNumber) +
                                                  QStringLiteral("...")};
        if (state.IsWaitingForReconnect)
            return {TPlayingInfoLine::ikText, Text("Radio_ReconnectIn_Text") + QStringLiteral(" ") +
                                                  QString::number(state.ReconnectTimeout) + QStringLiteral("...")};
        if (!state.Tags.isEmpty())
            return {TPlayingInfoLine::ikTags, QString::fromUtf8(state.Tags)};
        // ikOwnLine tells the row to show its own country and genre instead.
        return {TPlayingInfoLine::ikOwnLine, {}};
    case psConnectionError:
        break;
    }
    // A connection error and any unlisted state give an empty text.
    return {TPlayingInfoLine::ikText, {}};
}

QString GetPlaybackErrorText(int errorCode)
{
    return LocalizationManager->GetText(GetRadioStreamErrorTextKey(static_cast<TRadioStreamErrorType>(errorCode)));
}

QColor GetTitleColor(bool isPlaying, const TPlayingPanelState& state)
{
    if (!isPlaying)
        return {212, 212, 212};
    return state.State == psRecording ? QColor(240, 104, 104) : QColor(Qt::white);
}

void LoadTimerLabel(QLabel* timerLabel, bool isPlaying, const TPlayingPanelState& state, int rowWidth, int titleTop)
{
    // Only the playing station in the playing or recording state shows a time; pooled rows reused
    // for other stations are cleared.
    if (!isPlaying || (state.State != psPlaying && state.State != psRecording)) {
        timerLabel->clear();
        return;
    }
    timerLabel->setText(FormatPlayTime(state.Timer));
    timerLabel->adjustSize();
    // The timer is right-aligned 6 px from the row's edge and sits 3 px below the title's top.
    timerLabel->move(rowWidth - timerLabel->width() - 6, titleTop + 3);
    SetTextColor(timerLabel, state.State == psRecording ? QColor(240, 104, 104) : QColor(Qt::white));
}

void LoadStatePicture(QLabel* stateImage, bool isPlaying, const TPlayingPanelState& state, bool isSelected)
{
    QString picture;
    // In any other state the picture name stays empty.
    if (isPlaying && state.State == psRecording)
        picture = isSelected ? QStringLiteral("RecSelectedPicture") : QStringLiteral("RecPicture");
    else if (isPlaying && state.State == psPlaying)
        picture = isSelected ? QStringLiteral("PlayingSelectedPicture") : QStringLiteral("PlayingPicture");
    ShowStatePicture(stateImage, picture);
}

TLumetraListPanel::TLumetraListPanel(TLumetraCustomListBox& listBox)
    : TPopupMenuListPanel(listBox), StateImage(new QLabel(this)), TitleLabel(new TDynamicListLabel(this)),
      InfoLabel(new TDynamicListLabel(this)), BitratesComboBox(new TSelectBitrateComboBox(this)),
      TimerLabel(new TDynamicListLabel(this)), MakeFavouriteButton(new TDynamicListButton(this))
{
    DefaultColor = QColor(24, 30, 32);
    ActiveColor = QColor(39, 49, 52);
    StateImage->setGeometry(7, 7, 11, 11);
    StateImage->hide();
    TitleLabel->setFont(SkinFont(QString::fromLatin1(KSegoeUIFontFamily), 12));
    TitleLabel->move(KTitleLeft, 1);
    InfoLabel->setFont(SkinFont(QString::fromLatin1(KArialFontFamily), 8));
    SetTextColor(InfoLabel, QColor(109, 109, 109));
    TimerLabel->setFont(SkinFont(QString::fromLatin1(KSegoeUIFontFamily), 10));
    MakeFavouriteButton->setCheckable(true);
    MakeFavouriteButton->setFlat(true);
    MakeFavouriteButton->setFocusPolicy(Qt::NoFocus);
    MakeFavouriteButton->setFixedSize(KFavouriteSize);
    BitratesComboBox->setObjectName(QStringLiteral("selectbitratecombobox00FFFFFF"));
    BitratesComboBox->setGeometry(QRect(QPoint(KBitratesLeft, KBitratesTop), KBitratesSize));
    // The info line sits 4 px below the title's size hint, and the favourite button starts that
    // line at the title's left.
    const int infoTop = TitleLabel->y() + TitleLabel->sizeHint().height() + 4;
    InfoLabel->move(KInfoLeft, infoTop);
    MakeFavouriteButton->move(KTitleLeft, infoTop);
    // qOverload selects the int overload of currentIndexChanged.
    connect(BitratesComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &TLumetraListPanel::OnBitratesComboBoxChange);
    connect(MakeFavouriteButton, &QPushButton::clicked, this, &TLumetraListPanel::MakeFavouriteButtonClick);
}

TLumetraCustomListBox& TLumetraListPanel::ListBox() const
{
    return static_cast<TLumetraCustomListBox&>(TPopupMenuListPanel::ListBox());
}

bool TLumetraListPanel::IsPlayingStation() const
{
    // An empty id never counts as playing, even when no station plays and PlayingStationEncodedID
    // is empty too.
    return !EncodedID.isEmpty() && EncodedID == ListBox().PlayingStationEncodedID;
}

bool TLumetraListPanel::IsPlayingOrRecording() const
{
    const TPlayingStateType state = ListBox().PlayingPanelState.State;
    return IsPlayingStation() && (state == psPlaying || state == psRecording);
}

void TLumetraListPanel::LoadItem()
{
    TCustomLumetraDBData* dbData = ListBox().DBData();
    // Rows past the end are left unchanged; with 10 records, index 10 returns here.
    if (!dbData || dbData->RecordCount() < Index() + 1)
        return;
    EncodedID = dbData->GetID(Index());
    DecodedID = DecodeOrInvalid(EncodedID);
    // The selected colour wins over the playing colour, which wins over the default.
    SetRowColor(IsSelected() ? ActiveColor : IsPlayingStation() ? QColor(12, 20, 23) : DefaultColor);
    LoadBitrates();
    LoadInfoLine();
    // The timer label must be loaded before LoadTitle, which subtracts its width from the title's
    // space.
    LoadTimerLabel(TimerLabel, IsPlayingStation(), ListBox().PlayingPanelState, width(), TitleLabel->y());
    LoadTitle();
    LoadFavouriteButton();
    // The state picture is updated only while the list is active.
    if (ListBox().Activated())
        LoadStatePicture(StateImage, IsPlayingStation(), ListBox().PlayingPanelState, IsSelected());
    // The selected row publishes its id and bitrate for PlaySelected to use.
    if (IsSelected()) {
        ListBox().SelectedItemEncodedID = EncodedID;
        ListBox().SelectedItemActiveBitrate = BitratesComboBox->ChosenText();
    }
}

void TLumetraListPanel::LoadTitle()
{
    TCustomLumetraDBData& dbData = *ListBox().DBData();
    const QString title = dbData.GetTitle(Index());
    // With indexes shown, AID 7 gives "7. " followed by the title.
    const QString text = ListBox().ShowIndexes ? QString::number(dbData.GetAID(Index())) + QStringLiteral(". ") + title
                                               : title;
    // For example, a 340 px row with a 12 px button gives 340 - 24 - 12 - 14 = 290 px; a 40 px
    // timer while playing leaves 240 px.
    int limit = width() - KTitleLeft - MakeFavouriteButton->width() - 14;
    if (IsPlayingOrRecording())
        limit -= TimerLabel->width() + 10;
    bool cropped = false;
    TitleLabel->setText(TitleLabel->CropText(text, limit, cropped));
    TitleLabel->adjustSize();
    SetTextColor(TitleLabel, GetTitleColor(IsPlayingStation(), ListBox().PlayingPanelState));
    // The tooltip shows the full title, without the index, only when the title was cut.
    TitleLabel->setToolTip(cropped ? title : QString());
}

void TLumetraListPanel::SetInfoText(const QString& text, const QString& hint)
{
    InfoLabel->setText(text);
    InfoLabel->adjustSize();
    InfoLabel->setToolTip(hint);
}

bool TLumetraListPanel::LoadPlayingInfoLine()
{
    const TLumetraCustomListBox& list = ListBox();
    // The info line ends 3 px before the bitrate control: 281 - 43 - 3 = 235 px with the default
    // layout.
    const int limit = BitratesComboBox->x() - InfoLabel->x() - 3;
    // The error is checked first because the failed station keeps its Playing key, so the error
    // text wins over the playing state.
    if (EncodedID == list.ErrorStationEncodedID) {
        SetInfoText(InfoLabel->CropText(GetPlaybackErrorText(list.ErrorCode), limit));
        return true;
    }
    if (!IsPlayingStation())
        return false;
    const TPlayingInfoLine line = GetPlayingInfoLine(list.PlayingPanelState);
    if (line.Kind == TPlayingInfoLine::ikOwnLine) {
        LoadCountryAndGenre();
    } else {
        bool cropped = false;
        const QString shown = InfoLabel->CropText(line.Text, limit, cropped);
        // Only a cut stream title gets a tooltip; status messages never do.
        SetInfoText(shown, line.Kind == TPlayingInfoLine::ikTags && cropped ? line.Text : QString());
    }
    return true;
}

void TLumetraListPanel::LoadInfoLine()
{
    if (!LoadPlayingInfoLine())
        LoadCountryAndGenre();
}

void TLumetraListPanel::LoadCountryAndGenre()
{
    TCustomLumetraDBData& dbData = *ListBox().DBData();
    // The stored codes are decoded into names and joined as "country, genre".
    const QString text = dbData.Countries().DecodeValue(dbData.GetCountry(Index())) + QStringLiteral(", ") +
                         dbData.Genres().DecodeValue(dbData.GetGenre(Index()));
    SetInfoText(InfoLabel->CropText(text, BitratesComboBox->x() - InfoLabel->x() - 3));
}

void TLumetraListPanel::LoadFavouriteButton()
{
    SetSkinDataName(MakeFavouriteButton, IsSelected()          ? QStringLiteral("makefavourite_selected_button")
                                         : IsPlayingStation() ? QStringLiteral("makefavourite_button_playing")
                                                              : QStringLiteral("makefavourite_button"));
    // The button sends no signals while its state is set from the data.
    const QSignalBlocker blocker(MakeFavouriteButton);
    MakeFavouriteButton->setChecked(TLumetraGlobalDBData::IsFavourite(DecodedID));
}

void TLumetraListPanel::FillBitrates(const std::function<bool(int bitrate, bool isActive)>& accept)
{
    SetSkinDataName(BitratesComboBox, IsSelected()          ? QStringLiteral("select_bitrate_selected_combobox")
                                      : IsPlayingStation() ? QStringLiteral("select_bitrate_playing_combobox")
                                                           : QStringLiteral("select_bitrate_combobox"));
    // While the drop-down is open, the list is not rebuilt under the person choosing.
    if (BitratesComboBox->view()->isVisible())
        return;
    TCustomLumetraDBData& dbData = *ListBox().DBData();
    const std::vector<int> values = TBitratesArray::StringToArray(dbData.GetBitrates(Index()));
    const QString active = dbData.GetActiveBitrate(Index());
    // The change handler is muted while the list is refilled, so clearing, adding and selecting
    // neither store a bitrate nor replay.
    IfHandleOnBitratesComboBoxChange = false;
    BitratesComboBox->clear();
    for (const int value : values)
        if (accept(value, IsPlayingStation() && QString::number(value) == active))
            BitratesComboBox->AddBitrate(QString::number(value));
    // With no stored choice, or one that was filtered out, the last entry is chosen; an empty list
    // gives index -1.
    if (active.isEmpty() || !BitratesComboBox->SelectBitrate(active))
        BitratesComboBox->setCurrentIndex(BitratesComboBox->count() - 1);
    IfHandleOnBitratesComboBoxChange = true;
    BitratesComboBox->update();
}

void TLumetraListPanel::LoadBitrates()
{
    const int bitrateID = ListBox().BitrateID();
    const std::pair<int, int> range = ListBox().BitrateRange();
    FillBitrates([&](int value, bool isPlayingChoice) {
        // With no range chosen everything passes. The -1 value never falls in a range, and the
        // playing choice always stays. For example, with range 64 to 128, 128 stays, and 192 goes
        // unless it is the one playing.
        return bitrateID == -1 || (value != -1 && range.first <= value && value <= range.second) || isPlayingChoice;
    });
}

void TLumetraListPanel::OnBitratesComboBoxChange()
{
    if (!IfHandleOnBitratesComboBoxChange)
        return;
    const QString chosen = BitratesComboBox->ChosenText();
    // The choice is stored on the record before any replay.
    ListBox().DBData()->SetActiveBitrate(chosen, Index());
    if (IsSelected())
        ListBox().SelectedItemActiveBitrate = chosen;
    // Choosing a bitrate on the playing or failed station replays it at the new bitrate straight
    // away.
    if (IsPlayingStation() || EncodedID == ListBox().ErrorStationEncodedID)
        TRadioStreamThread::PlayID(EncodedID, chosen);
}

void TLumetraListPanel::MakeFavouriteButtonClick()
{
    // After the click, isChecked is already the new state, so checked means add.
    if (MakeFavouriteButton->isChecked())
        ListBox().DBData()->AddToFavouritesDB(Index());
    else
        ListBox().DBData()->RemoveFromFavouritesDB(Index());
}

void TLumetraListPanel::PanelDblClick()
{
    ListBox().PlaySelected();
    // All visible rows reload because the playing row may have moved.
    ListBox().RepaintVisibleItems();
}

void TLumetraListPanel::HandleMessage(TMessage& message)
{
    // A language change reloads only the shown rows of the active list, so the localized texts are
    // rebuilt.
    if (message.Msg == WM_LANGUAGE_CHANGED && ListBox().Activated() && !isHidden())
        LoadItem();
}
