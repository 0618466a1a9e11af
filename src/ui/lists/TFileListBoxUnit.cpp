/*
 * Lists the files of a catalogue narrowed by its filter, one row per filtered file, and plays them
 * from that list. The list owns the catalogue, and SetData hooks up its filter's callback, so each
 * filter run resets the active item and reloads the rows. Activate ties the shared title field and
 * time box to that filter. Player events come in through AudioFileEventMessage: a play raises a
 * play counter and starts a one-second timer that advances TimerTime and repaints the playing row.
 * A finished file queues ContinueAfter, which plays the next filtered file or stops, and rows read
 * each file's length and size through FileFacts, which caches them.
 */
#include "ui/lists/TFileListBoxUnit.h"

#include <cmath>

#include <QAction>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QLoggingCategory>
#include <QMenu>
#include <QTimer>
#include <QUrl>

#include "audio/TAudioEngineUnit.h"
#include "audio/TAudioFileStreamUnit.h"
#include "audio/TCueSheetUnit.h"
#include "catalogue/TLumetraFilesDataUnit.h"
#include "core/LumetraMessages.h"
#include "core/LumetraUtils.h"
#include "localization/LumetraLocalizationUnit.h"
#include "platform/shell/TFileManager.h"
#include "platform/skin/TSkinDataName.h"
#include "platform/skin/TSkinFonts.h"
#include "ui/controls/TMP3TrackBarUnit.h"
#include "ui/controls/TRadiostationParamComboBoxUnit.h"

Q_LOGGING_CATEGORY(lcFileList, "kolvena.filelist")

namespace {

// TimerTime and the row times are kept in days, and dividing seconds by this converts them, e.g.
// 90 s is 90/86400 ≈ 0.00104 days.
constexpr double KSecondsPerDay = 86400.0;

// Row layout, in pixels.
constexpr int KTitleLeft = 24;
// The gap between a right-aligned label and the row's right edge, and also between the title and
// the timer.
constexpr int KRightMargin = 4;
constexpr int KTrackBarHeight = 12;

const QColor KPlayingTextColor(Qt::white);
const QColor KTextColor(212, 212, 212);
const QColor KGreyTextColor(109, 109, 109);
const QColor KPlayingRowColor(12, 20, 23);

// The file name without folder and extension (from the last dot).
QString FileTitle(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    // The last dot decides, e.g. "/music/a.b.mp3" gives "a.b"; a name with no dot is returned
    // whole.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QString FileExtension(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    // E.g. "/music/rec.mp3" gives "mp3"; with no dot the extension is empty, so the format label
    // may show only ", N kbps".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

TAudioFileFacts ReadFileFacts(const QString& path)
{
    TAudioEngine& engine = GetAudioEngine();
    const TAudioHandle stream = engine.CreateFileStream(path);
    // A zero handle means the file did not open as audio; the default facts (IsOpened false, Size
    // -1) are returned.
    if (stream == 0)
        return {};
    TAudioFileFacts facts;
    facts.IsOpened = true;
    // Asking for the end position gives the byte size; the engine's error marker becomes -1, the
    // "unknown" value.
    const std::uint64_t size = engine.GetFilePosition(stream, TFilePosition::End);
    facts.Size = size == AudioPositionError ? -1 : static_cast<std::int64_t>(size);
    // The length is converted from bytes to seconds and clamped at zero, so a negative result
    // never reaches the bitrate or track bar arithmetic.
    facts.Seconds = std::max(0.0, engine.BytesToSeconds(stream, engine.GetLength(stream)));
    engine.FreeStream(stream);
    return facts;
}

void PlaceAtRight(QWidget* control, int rowWidth, int top)
{
    // Sizing first makes width() fit the current text, so the right edge lands KRightMargin from
    // the row's edge, e.g. row 400 and label 60 give x = 336.
    control->adjustSize();
    control->move(rowWidth - control->width() - KRightMargin, top);
}

} // namespace

// The list

TFileListBox::TFileListBox(QObject* owner, QWidget* scrollBox, QScrollBar* scrollBar, TPanelClass panelClass)
    : TPopupMenuListBox(owner, scrollBox, scrollBar, std::move(panelClass)), FTimer(new QTimer(this))
{
    // Each tick adds one second, expressed in days, to TimerTime.
    FTimer->setInterval(1000);
    connect(FTimer, &QTimer::timeout, this, &TFileListBox::TimerTick);
}

TFileListBox::~TFileListBox()
{
    // The title field connections and the filter callback both capture this list, so both are
    // dropped before it goes.
    Unbind();
    if (FData)
        FData->FilesFilter().SetOnDataFiltered(nullptr);
}

int TFileListBox::GetItemsCount() const
{
    return FData ? static_cast<int>(FData->FilteredFileList().size()) : 0;
}

void TFileListBox::SetData(std::unique_ptr<TLumetraFilesData> data)
{
    // The outgoing catalogue's filter stops calling back into this list before the move destroys
    // it.
    if (FData)
        FData->FilesFilter().SetOnDataFiltered(nullptr);
    FData = std::move(data);
    ResetRows();
    // The data must not be null, because its filter is fetched right away.
    TFilesFilter& filter = FData->FilesFilter();
    filter.RefreshCounters();
    // From now on each filter run reaches OnDataFilteredEvent.
    filter.SetOnDataFiltered([this] { OnDataFilteredEvent(); });
}

void TFileListBox::Relocate(const QString& path)
{
    // An exact match of the folder text keeps the current catalogue, filter and cache.
    if (FData && FData->FilePath() == path)
        return;
    // The shared time box may still show the old catalogue's time ranges, which go with it.
    const bool timesShown = TimesComboBox && FData && TimesComboBox->Params() == &FData->Times();
    // Cached facts belong to the old folder's files, so they are dropped with it.
    FFacts.clear();
    SetData(std::make_unique<TLumetraFilesData>(path));
    // An active list rebinds both the title field and the time box. An inactive one rebinds only
    // the time box, and only when it showed the old catalogue's times, so the box never points at
    // data that is gone.
    if (FActivated)
        Activate();
    else if (timesShown)
        BindTimesComboBox();
}

void TFileListBox::Activate()
{
    FActivated = true;
    // Old bindings are cut first, so repeated activation never stacks handlers on the title field.
    Unbind();
    if (TitleEdit)
        FBindings = BindTitleEdit(TitleEdit, this, FData->FilesFilter().TitleFilter(),
                                  [this](const QString& text) { OnTitleEditChangeEvent(text); });
    BindTimesComboBox();
    RepaintVisibleItems();
}

void TFileListBox::BindTimesComboBox()
{
    if (!TimesComboBox)
        return;
    // The handler is cleared while the params and index are loaded, so loading the box does not
    // write the time choice back into the filter.
    TimesComboBox->OnActiveParamIndexChange = nullptr;
    TimesComboBox->SetParams(&FData->Times());
    TimesComboBox->SetActiveParamIndex(FData->FilesFilter().TimeID());
    TimesComboBox->OnActiveParamIndexChange = [this] {
        FData->FilesFilter().SetTimeID(TimesComboBox->ActiveParamIndex());
    };
}

void TFileListBox::Deactivate()
{
    FActivated = false;
    Unbind();
}

void TFileListBox::Unbind()
{
    for (const QMetaObject::Connection& binding : FBindings)
        disconnect(binding);
    FBindings.clear();
}

void TFileListBox::OnTitleEditChangeEvent(const QString& text)
{
    ApplyTitleEditSkin(TitleEdit);
    FData->FilesFilter().SetTitleFilter(text);
}

void TFileListBox::OnDataFilteredEvent()
{
    // After filtering, the old active index may name a different file or none, so it goes back to
    // none before the rows reload.
    ResetActiveItemIndex();
    RefreshData();
    // Only the active list owns the shared time box, so only it refreshes the box.
    if (FActivated && TimesComboBox)
        TimesComboBox->Refresh();
}

void TFileListBox::Add(const QString& filePath)
{
    FData->Add(filePath);
}

void TFileListBox::Delete(const QString& filePath)
{
    FData->Delete(filePath);
    // The cue sheet beside the file is removed only when the file is really gone from disk.
    if (!QFile::exists(filePath))
        TCueSheet::RemoveBeside(filePath);
}

QString TFileListBox::ItemPath(int index) const
{
    // QList::value gives an empty string for an out-of-range index, and callers treat that as no
    // item.
    return FData ? FData->FilteredFileList().value(index) : QString();
}

void TFileListBox::PlaySelected()
{
    // With no active item, index -1 gives an empty path and nothing plays.
    const QString path = ItemPath(ActiveItemIndex());
    if (!path.isEmpty())
        TAudioFileStream::Play(path);
}

void TFileListBox::RepaintPlayingItem()
{
    if (!FActivated)
        return;
    // Each second only the visible rows of the playing file repaint, not the whole list.
    for (TDynamicListPanel* row : ActualItems())
        if (!row->isHidden() && static_cast<TFileListPanel*>(row)->IsPlayingFile())
            row->Repaint();
}

void TFileListBox::TimerTick()
{
    TimerTime += 1 / KSecondsPerDay;
    RepaintPlayingItem();
}

void TFileListBox::AudioFileEventMessage(const TMessage& message)
{
    switch (static_cast<TAudioFileEventType>(message.WParam)) {
    case fePlaying:
        // A queued continuation compares this counter to find out whether a newer play began.
        ++FPlayNumber;
        FTimer->start();
        TimerTime = 0;
        // Rows compare their path with this one to mark themselves as playing.
        PlayingFilePath = GetMessageString(message);
        RepaintVisibleItems();
        return;
    case feStopped:
        FTimer->stop();
        PlayingFilePath.clear();
        RepaintVisibleItems();
        return;
    case feFinished: {
        // The next file starts from the event loop: a file that cannot be opened finishes inside its own
        // play request, and a run of such files must not nest one request in another.
        const std::uint64_t finished = FPlayNumber;
        // The play number is captured now, so if another file starts before the queued call runs,
        // ContinueAfter does nothing.
        QTimer::singleShot(0, this, [this, finished] { ContinueAfter(finished); });
        return;
    }
    }
}

void TFileListBox::ContinueAfter(std::uint64_t playNumber)
{
    if (playNumber != FPlayNumber || PlayingFilePath.isEmpty())
        return; // another file started, or the player stopped, meanwhile
    const QStringList& files = FData->FilteredFileList();
    const qsizetype index = files.indexOf(PlayingFilePath);
    // If the finished file was filtered out (index -1) or was the last one, playback stops;
    // otherwise the next entry plays, e.g. index 2 of 5 plays index 3.
    if (index < 0 || index == files.size() - 1)
        StopPlaying();
    else
        TAudioFileStream::Play(files[index + 1]);
}

void TFileListBox::StopPlaying()
{
    // The channel is checked before Stop, so the state before stopping decides which path follows.
    const bool isOpen = TAudioFileStream::Channel() != 0;
    TAudioFileStream::Stop();
    if (isOpen)
        return; // feStopped follows
    // A file that could not be opened leaves no file to stop and no feStopped to come.
    FTimer->stop();
    PlayingFilePath.clear();
    RepaintVisibleItems();
}

void TFileListBox::ScrollBoxKeyDown(int key, Qt::KeyboardModifiers shift)
{
    // Enter plays the active file instead of going to the base key handling.
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        PlaySelected();
    else
        TPopupMenuListBox::ScrollBoxKeyDown(key, shift);
}

void TFileListBox::PopupMenuPopupEvent(QMenu* menu)
{
    TPopupMenuListBox::PopupMenuPopupEvent(menu);
    const auto* row = static_cast<const TFileListPanel*>(GetPopupPanel());
    if (!row)
        return;
    // Stop and Play exclude each other by the row's playing state, and the playing file is not
    // offered for deletion.
    const bool playing = row->IsPlayingFile();
    ShowMenuItem(menu, TFileMenuItems::Stop, playing);
    ShowMenuItem(menu, TFileMenuItems::Play, !playing);
    ShowMenuItem(menu, TFileMenuItems::PlayFileDivider);
    ShowMenuItem(menu, TFileMenuItems::FileLocation);
    ShowMenuItem(menu, TFileMenuItems::DeleteFile, !playing);
}

void TFileListBox::PopupMenuItemClickEvent(QAction* item)
{
    const QString path = ItemPath(GetPopupItemIndex());
    // An index with no file gives an empty path, and the click is ignored.
    if (path.isEmpty())
        return;
    if (IsMenuItem(item, TFileMenuItems::Play)) {
        PlaySelected();
    } else if (IsMenuItem(item, TFileMenuItems::Stop)) {
        TAudioFileStream::Stop();
    } else if (IsMenuItem(item, TFileMenuItems::FileLocation)) {
        ShowFileLocation(path);
    } else if (IsMenuItem(item, TFileMenuItems::DeleteFile)) {
        // The next file may have started while the question was open; the playing file stays.
        if ((!OnConfirmDelete || OnConfirmDelete(path)) && path != PlayingFilePath)
            Delete(path);
    }
}

void TFileListBox::ShowFileLocation(const QString& filePath)
{
    const QString folder = QFileInfo(filePath).absolutePath();
    // If the file manager cannot show the file, the callback opens its folder instead.
    ShowItemInFileManager(filePath, this, [folder](bool shown) {
        if (!shown)
            QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    });
}

TAudioFileFacts TFileListBox::FileFacts(const QString& path)
{
    const QFileInfo info(path);
    // A missing file gets size -1, so it still has a cache entry and is read again once it appears
    // with a real size.
    const std::int64_t size = info.exists() ? info.size() : -1;
    const QDateTime modified = info.lastModified();
    const auto cached = FFacts.constFind(path);
    // The cache hits only when both the size and the modification time still match, e.g. a
    // recording that has grown since the last read is opened again.
    if (cached != FFacts.cend() && cached->FileSize == size && cached->Modified == modified)
        return cached->Facts;
    const TAudioFileFacts facts = ReadFileFacts(path);
    // Failed opens are cached too, so an unreadable file is not reopened on every repaint until it
    // changes.
    FFacts.insert(path, {size, modified, facts});
    return facts;
}

// The row

TFileListPanel::TFileListPanel(TFileListBox& listBox)
    : TPopupMenuListPanel(listBox), StateImage(new QLabel(this)), TitleLabel(new TDynamicListLabel(this)),
      FormatLabel(new TDynamicListLabel(this)), TimerLabel(new TDynamicListLabel(this)),
      InfoLabel(new TDynamicListLabel(this)), TrackBar(new TMP3TrackBar(this))
{
    DefaultColor = QColor(24, 30, 32);
    ActiveColor = QColor(39, 49, 52);
    StateImage->setGeometry(7, 7, 11, 11);
    StateImage->hide();
    TitleLabel->setFont(SkinFont(QString::fromLatin1(KSegoeUIFontFamily), 12));
    TitleLabel->move(KTitleLeft, 1);
    TimerLabel->setFont(SkinFont(QString::fromLatin1(KSegoeUIFontFamily), 10));
    for (TDynamicListLabel* label : {FormatLabel, InfoLabel}) {
        label->setFont(SkinFont(QString::fromLatin1(KArialFontFamily), 8));
        SetTextColor(label, KGreyTextColor);
    }
    // The second line starts 2 px below the title's font height.
    const int secondLineTop = TitleLabel->y() + QFontMetrics(TitleLabel->font()).height() + 2;
    InfoLabel->move(KTitleLeft, secondLineTop);
    // Only the line is set here; PlaceAtRight sets the x on each load.
    FormatLabel->move(FormatLabel->x(), secondLineTop);
    SetSkinDataName(TrackBar, QStringLiteral("mp3_trackbar"));
    // The bar starts at the info line and covers it; LoadTrackBar sets its width again.
    TrackBar->setGeometry(InfoLabel->x(), InfoLabel->y(),
                          listBox.ScrollBox()->contentsRect().width() - 2 * InfoLabel->x() - 50,
                          KTrackBarHeight);
    TrackBar->hide();
    connect(TrackBar, &QSlider::valueChanged, this, &TFileListPanel::TrackBarChange);
}

bool TFileListPanel::IsPlayingFile() const
{
    // An empty row path never counts as playing, even while PlayingFilePath is empty as well.
    return !FPath.isEmpty() && FPath == ListBox().PlayingFilePath;
}

void TFileListPanel::LoadItem()
{
    FPath = ListBox().ItemPath(Index());
    // A row past the end of the filtered list gets an empty path and keeps its previous contents.
    if (FPath.isEmpty())
        return;
    const bool playing = IsPlayingFile();
    // The selection colour wins over the playing colour.
    SetRowColor(IsSelected() ? ActiveColor : playing ? KPlayingRowColor : DefaultColor);
    if (!playing)
        TrackBar->hide();
    const TAudioFileFacts facts = ListBox().FileFacts(FPath);
    // The timer loads before the title, because the title is cropped against the timer label's new
    // x.
    LoadTimer(facts);
    LoadTitle();
    LoadFormat(facts);
    LoadInfo();
    // The bar's width depends on the format label's position, so it loads after LoadFormat.
    if (playing)
        LoadTrackBar();
    // The bar covers the saved time while it shows.
    InfoLabel->setVisible(!TrackBar->isVisible());
    // Only an active list updates the state pictures.
    if (ListBox().Activated())
        LoadStateImage();
}

void TFileListPanel::SetTimerText(double days)
{
    TimerLabel->setText(FormatPlayTime(days));
    // The timer sits right-aligned, 3 px below the title's top.
    PlaceAtRight(TimerLabel, width(), TitleLabel->y() + 3);
}

void TFileListPanel::LoadTimer(const TAudioFileFacts& facts)
{
    const bool playing = IsPlayingFile();
    // Changing the maximum can clamp the value and emit valueChanged; the flag keeps that from
    // seeking.
    IsHandleTrackBarChange = false;
    if (facts.IsOpened) {
        // The maximum is whole seconds minus one and never below 0, e.g. 125.7 s gives 124.
        TrackBar->setMaximum(std::max(0, static_cast<int>(std::trunc(facts.Seconds)) - 1));
        if (!playing)
            TrackBar->setValue(0);
    }
    IsHandleTrackBarChange = true;
    // A playing row shows the elapsed TimerTime; other rows show the file's length converted to
    // days.
    SetTimerText(playing ? ListBox().TimerTime : facts.Seconds / KSecondsPerDay);
    SetTextColor(TimerLabel, playing ? KPlayingTextColor : KTextColor);
}

void TFileListPanel::LoadTitle()
{
    TitleLabel->setText(
        TitleLabel->CropText(FileTitle(FPath), TimerLabel->x() - KRightMargin - TitleLabel->x()));
    TitleLabel->adjustSize();
    SetTextColor(TitleLabel, IsPlayingFile() ? KPlayingTextColor : KTextColor);
}

void TFileListPanel::LoadFormat(const TAudioFileFacts& facts)
{
    QString text = FileExtension(FPath);
    // The bitrate is bytes × 8 / seconds / 1000, rounded, e.g. 1,440,000 bytes over 90 s gives 128
    // kbps; it is skipped when the size is unknown or the length is zero.
    if (facts.IsOpened && facts.Size >= 0 && facts.Seconds > 0)
        text += QStringLiteral(", %1 kbps")
                    .arg(std::lround(static_cast<double>(facts.Size) * 8 / facts.Seconds / 1000));
    FormatLabel->setText(text);
    PlaceAtRight(FormatLabel, width(), FormatLabel->y());
}

void TFileListPanel::LoadInfo()
{
    const QDateTime modified = QFileInfo(FPath).lastModified();
    // A missing file has no valid time, so the line is emptied.
    if (!modified.isValid()) {
        InfoLabel->clear();
        return;
    }
    // A default QLocale, so the date and time follow the current locale's short formats.
    const QLocale locale;
    InfoLabel->setText(LocalizationManager->GetText(QStringLiteral("Saved_Text")) + QStringLiteral(" ") +
                       locale.toString(modified.date(), QLocale::ShortFormat) + QStringLiteral(" ") +
                       locale.toString(modified.time(), QLocale::ShortFormat));
    InfoLabel->adjustSize();
}

void TFileListPanel::LoadTrackBar()
{
    const QString name =
        IsSelected() ? QStringLiteral("mp3_selected_trackbar") : QStringLiteral("mp3_playing_trackbar");
    SetSkinDataName(TrackBar, name);
    // The bar reaches up to 9 px before the format label.
    TrackBar->resize(FormatLabel->x() - TrackBar->x() - 9, TrackBar->height());
    // The person's hand on the bar wins over the clock until it lets go.
    if (!TrackBar->IsDragging()) {
        IsHandleTrackBarChange = false;
        // TimerTime goes back to whole seconds; the small epsilon keeps a value like 89.9999… from
        // truncating to 89.
        TrackBar->setValue(static_cast<int>(std::trunc(ListBox().TimerTime * KSecondsPerDay + 1e-6)));
        IsHandleTrackBarChange = true;
    }
    TrackBar->show();
}

void TFileListPanel::LoadStateImage()
{
    QString picture;
    // Rows that are not playing get an empty picture name.
    if (IsPlayingFile())
        picture = IsSelected() ? QStringLiteral("PlayingSelectedPicture") : QStringLiteral("PlayingPicture");
    ShowStatePicture(StateImage, picture);
}

void TFileListPanel::TrackBarChange(int value)
{
    const TAudioHandle channel = TAudioFileStream::Channel();
    // Only a user's move on the playing row, with an open channel, seeks.
    if (!IsHandleTrackBarChange || !IsPlayingFile() || channel == 0)
        return;
    TAudioEngine& engine = GetAudioEngine();
    engine.SetPosition(channel, engine.SecondsToBytes(channel, value));
    qCInfo(lcFileList).noquote() << QStringLiteral("position %1 s in %2").arg(value).arg(FPath);
    // The clock jumps to the chosen second, so the next ticks continue from there.
    ListBox().TimerTime = value / KSecondsPerDay;
    SetTimerText(ListBox().TimerTime);
}

void TFileListPanel::PanelDblClick()
{
    ListBox().PlaySelected();
}

void TFileListPanel::HandleMessage(TMessage& message)
{
    // Visible rows reload, so the localized "Saved" text follows the new language.
    if (message.Msg == WM_LANGUAGE_CHANGED && ListBox().Activated() && !isHidden())
        LoadItem();
}
