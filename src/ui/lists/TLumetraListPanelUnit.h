#pragma once

#include <QColor>
#include <QString>

#include "ui/LumetraUiUtils.h"
#include "ui/lists/TPopupMenuListBoxUnit.h"

class QLabel;
class TLumetraCustomListBox;
class TSelectBitrateComboBox;
struct TPlayingPanelState;

// The parts that every row of a playing list shares (the station rows and the user station rows).

// The second line of the row being played: a state text (connecting, buffering, reconnecting), the
// stream's tags, or the row's own line (while it plays without tags).
struct TPlayingInfoLine
{
    enum TKind
    {
        ikText,
        ikTags,
        ikOwnLine,
    };
    TKind Kind;
    QString Text;
};
TPlayingInfoLine GetPlayingInfoLine(const TPlayingPanelState& state);
// The text of a failed playback by its error code.
QString GetPlaybackErrorText(int errorCode);
// The title's colour: light grey when not playing, red while recording, white while playing.
QColor GetTitleColor(bool isPlaying, const TPlayingPanelState& state);
// The elapsed time of the row being played (empty otherwise), at the row's right edge.
void LoadTimerLabel(QLabel* timerLabel, bool isPlaying, const TPlayingPanelState& state, int rowWidth, int titleTop);
// The animated state picture: playing or recording, in its selected form for the active row; hidden
// otherwise.
void LoadStatePicture(QLabel* stateImage, bool isPlaying, const TPlayingPanelState& state, bool isSelected);

// The row of the all-stations and favourites lists: the title (with the catalogue number when the
// list shows indexes), a second line (country and genre, or the live state of the station being
// played), a favourite toggle, a bitrate chooser, the elapsed listening time and a state picture.
// It loads itself from its list's data accessor and from the playing state the list keeps. Rows are
// 45 pixels high. The state picture is animated only in rows of the list whose tab is shown; its
// property "pictureName" names the picture shown (empty for none). User-interface thread only.
class TLumetraListPanel : public TPopupMenuListPanel, public IMessageHandler
{
    Q_OBJECT
public:
    explicit TLumetraListPanel(TLumetraCustomListBox& listBox);

    TLumetraCustomListBox& ListBox() const;
    bool IsPlayingStation() const;

    void LoadItem() override;
    // Plays the station.
    void PanelDblClick() override;
    // WM_LANGUAGE_CHANGED: a row of an activated list reloads its texts.
    void HandleMessage(TMessage& message) override;

    QLabel* StateImage;
    TDynamicListLabel* TitleLabel;
    TDynamicListLabel* InfoLabel;
    TSelectBitrateComboBox* BitratesComboBox;
    TDynamicListLabel* TimerLabel;
    TDynamicListButton* MakeFavouriteButton;
    QString EncodedID;
    int DecodedID = -1;

protected:
    // The second line.
    virtual void LoadInfoLine();
    // The chooser's items and choice.
    virtual void LoadBitrates();
    // The second line of the station being played or of the last failure; false for any other row.
    bool LoadPlayingInfoLine();
    // Fills the chooser with the bitrates for which Accept is true, keeping the stored choice.
    void FillBitrates(const std::function<bool(int bitrate, bool isActive)>& accept);
    void SetInfoText(const QString& text, const QString& hint = {});
    void LoadCountryAndGenre();
    bool IsPlayingOrRecording() const;

    bool IfHandleOnBitratesComboBoxChange = true;

private:
    void LoadTitle();
    void LoadFavouriteButton();
    void OnBitratesComboBoxChange();
    void MakeFavouriteButtonClick();
};
