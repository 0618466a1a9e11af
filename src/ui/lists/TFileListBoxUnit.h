#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QDateTime>
#include <QHash>
#include <QMetaObject>
#include <QString>

#include "ui/LumetraUiUtils.h"
#include "ui/lists/TPopupMenuListBoxUnit.h"

class QLabel;
class QLineEdit;
class QTimer;
class TCustomRadiostationParamComboBox;
class TLumetraFilesData;
class TMP3TrackBar;

// The menu items the recorded files list shows and acts on, found by object name in the shared list menu.
struct TFileMenuItems
{
    static constexpr const char* Play = "PlayMenuItem";
    static constexpr const char* Stop = "StopMenuItem";
    static constexpr const char* PlayFileDivider = "PlayFileDividerMenuItem";
    static constexpr const char* FileLocation = "FileLocationMenuItem";
    static constexpr const char* DeleteFile = "DeleteFileMenuItem";
};

// What a row shows of a file that it learns by opening the file as the player would.
struct TAudioFileFacts
{
    bool IsOpened = false;  // the file opened as audio; the rest is meaningful only then
    double Seconds = 0;     // play length
    std::int64_t Size = -1; // bytes; -1 when unknown
};

// The MP3 tab's list: the recorded files of the music folder (its catalogue, owned), newest first,
// narrowed by the shared title search field and the shared third filter box (time ranges) while its tab
// is shown (Activate). It plays a file with the local file player and follows the player's
// WM_AUDIO_FILE_EVENT messages, which the main window hands on: the playing file's row shows the elapsed
// time and a position bar; a file that ends is followed by the next one of the filtered list, and the
// last one stops the player. User-interface thread only.
class TFileListBox : public TPopupMenuListBox
{
    Q_OBJECT
public:
    TFileListBox(QObject* owner, QWidget* scrollBox, QScrollBar* scrollBar, TPanelClass panelClass);
    ~TFileListBox() override;

    // The number of filtered files; 0 without data.
    int GetItemsCount() const override;
    using TPopupMenuListBox::SetData;
    // Takes the catalogue (owned from now on), returns to the first item, recounts and listens to its filter.
    void SetData(std::unique_ptr<TLumetraFilesData> data);
    // The music folder setting changed to Path: a folder text other than the catalogue's (exact
    // comparison) is scanned into a new catalogue that replaces the old one, with the title search and
    // time choice back to none; the same text changes nothing. The main window calls it when the
    // settings window announces a new music folder.
    void Relocate(const QString& path);

    // Binds the shared title field and time box to this list's filter and reloads the rows.
    void Activate();
    // Unbinds the title field; the rows stop showing the playing picture.
    void Deactivate();
    bool Activated() const { return FActivated; }

    // A file the recorder has saved: listed at the top once the filter has run (in place of its old row
    // when the save replaced a listed file).
    void Add(const QString& filePath);
    // Deletes the file from disk and, when that succeeded, its row once the filter has run.
    void Delete(const QString& filePath);
    // Plays the active item's file.
    void PlaySelected();
    // The path of the item at the filtered index; empty when there is none.
    QString ItemPath(int index) const;
    // A WM_AUDIO_FILE_EVENT handed on by the main window.
    void AudioFileEventMessage(const TMessage& message);

    void PopupMenuPopupEvent(QMenu* menu) override;
    void PopupMenuItemClickEvent(QAction* item) override;

    // Length and size of a file, read once per file as long as its size and time stay the same.
    TAudioFileFacts FileFacts(const QString& path);

    TLumetraFilesData* Data() const { return FData.get(); }
    QTimer* Timer() const { return FTimer; }

    // Path of the file being played; empty when none.
    QString PlayingFilePath;
    // Elapsed playing time in days.
    double TimerTime = 0;
    // The title search field; its first action, when it has one, is its clear button.
    QLineEdit* TitleEdit = nullptr;
    // The shared third filter box, which on this tab chooses a time range.
    TCustomRadiostationParamComboBox* TimesComboBox = nullptr;
    // Asked before a file is deleted from disk; the file is deleted only on true. Unset: no question.
    std::function<bool(const QString& filePath)> OnConfirmDelete;

protected:
    void ScrollBoxKeyDown(int key, Qt::KeyboardModifiers shift) override;

private:
    struct TCachedFacts
    {
        std::int64_t FileSize = -1;
        QDateTime Modified;
        TAudioFileFacts Facts;
    };

    void OnDataFilteredEvent();
    void OnTitleEditChangeEvent(const QString& text);
    void BindTimesComboBox();
    void Unbind();
    void TimerTick();
    void RepaintPlayingItem();
    // After the file of play number PlayNumber ended: the next file of the filtered list, or the end.
    void ContinueAfter(std::uint64_t playNumber);
    void StopPlaying();
    void ShowFileLocation(const QString& filePath);

    bool FActivated = false;
    QTimer* FTimer;
    std::unique_ptr<TLumetraFilesData> FData;
    std::vector<QMetaObject::Connection> FBindings;
    QHash<QString, TCachedFacts> FFacts;
    // Counts fePlaying messages, so that a continuation finds out whether another file started meanwhile.
    std::uint64_t FPlayNumber = 0;
};

// A row of the recorded files list: the file's title (its name without folder and extension), its
// format and bitrate, its length (or, while it plays, the elapsed time), the time it was saved, and for
// the playing file a state picture and a position bar that seeks in the file. Rows are 45 pixels high.
// User-interface thread only.
class TFileListPanel : public TPopupMenuListPanel, public IMessageHandler
{
    Q_OBJECT
public:
    explicit TFileListPanel(TFileListBox& listBox);

    TFileListBox& ListBox() const { return static_cast<TFileListBox&>(TPopupMenuListPanel::ListBox()); }
    // The row's path is the playing file's (exact comparison).
    bool IsPlayingFile() const;
    const QString& Path() const { return FPath; }

    void LoadItem() override;
    // Plays the file.
    void PanelDblClick() override;
    // WM_LANGUAGE_CHANGED: a row of an activated list reloads its texts.
    void HandleMessage(TMessage& message) override;

    // False while the row itself sets the position bar, so that only a person's move seeks.
    bool IsHandleTrackBarChange = true;
    QLabel* StateImage;
    TDynamicListLabel* TitleLabel;
    TDynamicListLabel* FormatLabel;
    TDynamicListLabel* TimerLabel;
    TDynamicListLabel* InfoLabel;
    TMP3TrackBar* TrackBar;

private:
    void LoadTimer(const TAudioFileFacts& facts);
    void LoadTitle();
    void LoadFormat(const TAudioFileFacts& facts);
    void LoadInfo();
    void LoadTrackBar();
    void LoadStateImage();
    void TrackBarChange(int value);
    void SetTimerText(double days);

    QString FPath;
};
