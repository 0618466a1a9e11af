#include "ui/lists/TFileListBoxUnit.h"

#include <chrono>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QScrollBar>
#include <QTest>
#include <QUrl>

#include "TCatalogueFixture.h"
#include "audio/TAudioEngineUnit.h"
#include "audio/TAudioFileStreamUnit.h"
#include "audio/TCueSheetUnit.h"
#include "audio/TRadioStreamThreadUnit.h"
#include "catalogue/TLumetraFilesDataUnit.h"
#include "core/LumetraMessages.h"
#include "platform/messages/TMessageWindow.h"
#include "platform/skin/TSkinDataName.h"
#include "support/TTestFiles.h"
#include "ui/controls/TMP3TrackBarUnit.h"
#include "ui/controls/TRadiostationParamComboBoxUnit.h"

void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Takes the URLs that QDesktopServices is asked to open.
class TUrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> Urls;

public slots:
    void Open(const QUrl& url) { Urls << url; }
};

// Processes events until Condition holds or the bound passes; whether it holds.
bool WaitUntil(const std::function<bool()>& condition, int limitMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// The MP3 list over a music folder, with the shared title field, time box and list menu that the main
// window gives it, the file player reporting to it as the main window hands the player's messages on.
class TFileListTest : public TCatalogueFixture
{
protected:
    void SetUp() override
    {
        TCatalogueFixture::SetUp();
        if (!GetAudioEngine().IsInitialized())
            InitializeAudioEngine("null");
        FPlayerWindow = std::make_unique<TMessageWindow>([this](TMessage& message) {
            if (message.Msg != WM_AUDIO_FILE_EVENT)
                return;
            if (message.WParam == fePlaying)
                FPlayed << QFileInfo(GetMessageString(message)).fileName();
            FList->AudioFileEventMessage(message);
        });
        TRadioStreamThread::Initialize(FPlayerWindow->Handle());
        TAudioFileStream::Initialize(FPlayerWindow->Handle());
        QDir().mkpath(Folder());

        FWindow = std::make_unique<QWidget>();
        FWindow->resize(400, 600);
        FTimes = new TRadiostationParamFixedComboBox(FWindow.get());
        FTitle = new QLineEdit(FWindow.get());
        FTitle->addAction(new QAction(FTitle), QLineEdit::TrailingPosition);
        for (const char* name : {TFileMenuItems::Play, TFileMenuItems::Stop, TFileMenuItems::PlayFileDivider,
                                 TFileMenuItems::FileLocation, TFileMenuItems::DeleteFile})
            FMenu.addAction(QString::fromLatin1(name))->setObjectName(QString::fromLatin1(name));
        auto* box = new QWidget(FWindow.get());
        box->setGeometry(0, 60, 350, 450);
        auto* bar = new QScrollBar(Qt::Vertical, FWindow.get());
        FWindow->show();
        FList = new TFileListBox(FWindow.get(), box, bar, [](TDynamicListBox& owner) {
            return new TFileListPanel(static_cast<TFileListBox&>(owner));
        });
        FList->TimesComboBox = FTimes;
        FList->TitleEdit = FTitle;
        FList->Initialize();
        FList->SetPopupMenu(&FMenu);
    }

    void TearDown() override
    {
        TAudioFileStream::Stop();
        TRadioStreamThread::Finalize();
        FWindow.reset();
        FPlayerWindow.reset();
        TCatalogueFixture::TearDown();
    }

    QString Folder() const { return FEnvironment.MusicDir() + "/Kolvena/"; }

    // Scans the folder, shows the tab and waits for the first filter run.
    void Open()
    {
        FList->SetData(std::make_unique<TLumetraFilesData>(Folder()));
        FList->Activate();
        WaitForFilter();
    }

    void WaitForFilter()
    {
        EXPECT_TRUE(WaitUntil([this] { return !FList->Data()->FilesFilter().IsScheduled(); }));
    }

    // Seconds of a tone as a 128 kbit/s MP3 (no tag, no header frame) at the relative path, saved at the
    // time given.
    QString MakeMp3(const QString& relative, double seconds, const QDateTime& saved)
    {
        const QString path = Folder() + relative;
        QDir().mkpath(QFileInfo(path).path());
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg",
                     {"-y", "-loglevel", "error", "-f", "lavfi", "-i",
                      QStringLiteral("sine=frequency=440:duration=%1").arg(seconds), "-c:a", "libmp3lame",
                      "-b:a", "128k", "-write_xing", "0", "-id3v2_version", "0", "-f", "mp3", path});
        EXPECT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0) << path.toStdString();
        SetSaved(path, saved);
        return path;
    }

    QString MakeBroken(const QString& relative, const QDateTime& saved)
    {
        const QString path = Folder() + relative;
        EXPECT_TRUE(WriteTestFile(path, QByteArray(4000, 'x')));
        SetSaved(path, saved);
        return path;
    }

    static void SetSaved(const QString& path, const QDateTime& saved)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::Append) &&
                    file.setFileTime(saved, QFileDevice::FileModificationTime));
    }

    TFileListPanel& Row(int index) const
    {
        return *static_cast<TFileListPanel*>(FList->ActualItems()[static_cast<std::size_t>(index)]);
    }

    // The titles of the rows that show an item, top to bottom.
    QStringList Titles() const
    {
        QStringList titles;
        for (TDynamicListPanel* row : FList->ActualItems())
            if (!row->isHidden())
                titles << static_cast<TFileListPanel*>(row)->TitleLabel->text();
        return titles;
    }

    QStringList VisibleMenuItems(int row)
    {
        FMenu.setProperty("popupComponent", QVariant::fromValue<QObject*>(&Row(row)));
        FList->PopupMenuPopupEvent(&FMenu);
        QStringList visible;
        for (const QAction* item : FMenu.actions())
            if (item->isVisible())
                visible << item->objectName();
        return visible;
    }

    void ChooseFromMenu(int row, const char* name)
    {
        FMenu.setProperty("popupComponent", QVariant::fromValue<QObject*>(&Row(row)));
        FList->PopupMenuItemClickEvent(FMenu.findChild<QAction*>(QString::fromLatin1(name)));
    }

    void PlayRow(int index)
    {
        FList->SetActiveItemIndex(index);
        FList->PlaySelected();
    }

    static QDateTime Today(int hour) { return QDateTime(QDate::currentDate(), QTime(hour, 0)); }

    std::unique_ptr<TMessageWindow> FPlayerWindow;
    std::unique_ptr<QWidget> FWindow;
    TRadiostationParamFixedComboBox* FTimes = nullptr;
    QLineEdit* FTitle = nullptr;
    QMenu FMenu;
    TFileListBox* FList = nullptr;
    QStringList FPlayed;
};

// The shared time box and title field narrow the rows, newest first.
TEST_F(TFileListTest, TimeRangeAndTitleSearchNarrowTheRows)
{
    MakeBroken("Station/Other - Evening.mp3", Today(20));
    MakeBroken("Artist - Morning.mp3", Today(8));
    MakeBroken("Old Artist - Song.wma", QDateTime::currentDateTime().addDays(-400));
    Open();
    EXPECT_EQ(FTimes->Params(), &FList->Data()->Times());

    struct TCase
    {
        int TimeID;
        QString Title;
        QStringList Rows;
    };
    const TCase cases[] = {
        {-1, "", {"Other - Evening", "Artist - Morning", "Old Artist - Song"}},
        {trToday, "", {"Other - Evening", "Artist - Morning"}},
        {trYesterday, "", {}},
        {trThisMonth, "", {"Other - Evening", "Artist - Morning"}},
        {-1, "artist", {"Artist - Morning", "Old Artist - Song"}},
        {trToday, "ARTIST", {"Artist - Morning"}},
        {trThisWeek, "nothing like it", {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("time %1, title \"%2\"").arg(c.TimeID).arg(c.Title).toStdString());
        FTimes->SetActiveParamIndex(c.TimeID);
        FTimes->OnActiveParamIndexChange();
        FTitle->setText(c.Title);
        WaitForFilter();
        EXPECT_EQ(Titles(), c.Rows);
        EXPECT_EQ(SkinDataName(FTitle), c.Title.isEmpty() ? "title_edit" : "title_active_edit");
    }
}

// A row shows the file's format with its bitrate, its length and when it was saved; a file that does not
// open as audio shows its extension and "00:00".
TEST_F(TFileListTest, RowShowsFormatLengthAndSavedTime)
{
    const QDateTime saved = Today(9).addSecs(15 * 60);
    MakeMp3("Artist - Track.mp3", 3, saved);
    MakeBroken("Broken.aac", saved.addSecs(-60));
    Open();

    struct TCase
    {
        int Row;
        QString Title;
        QString Format;
        QString Timer;
    };
    const TCase cases[] = {
        {0, "Artist - Track", "mp3, 128 kbps", "00:03"},
        {1, "Broken", "aac", "00:00"},
    };
    const QLocale locale;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Title.toStdString());
        TFileListPanel& row = Row(c.Row);
        EXPECT_EQ(row.TitleLabel->text(), c.Title);
        EXPECT_EQ(row.FormatLabel->text(), c.Format);
        EXPECT_EQ(row.TimerLabel->text(), c.Timer);
        EXPECT_EQ(row.FormatLabel->geometry().right(), row.width() - 5);
        EXPECT_FALSE(row.TrackBar->isVisible());
    }
    EXPECT_EQ(Row(0).InfoLabel->text(), "Сохранено " + locale.toString(saved.date(), QLocale::ShortFormat) +
                                            " " + locale.toString(saved.time(), QLocale::ShortFormat));
}

// The recorder's save lists a new file at the top, and a file written over a listed one keeps one row.
TEST_F(TFileListTest, SavedRecordingAddsItsRowOrReplacesTheRowOfTheSameFile)
{
    const QString older = MakeBroken("Older.mp3", QDateTime::currentDateTime().addDays(-3));
    MakeBroken("Old.mp3", QDateTime::currentDateTime().addDays(-2));
    Open();
    FList->Add(MakeBroken("Station/Artist - New.mp3", QDateTime::currentDateTime()));
    WaitForFilter();
    EXPECT_EQ(Titles(), (QStringList{"Artist - New", "Old", "Older"}));

    SetSaved(older, QDateTime::currentDateTime().addSecs(1));
    FList->Add(older);
    WaitForFilter();
    EXPECT_EQ(Titles(), (QStringList{"Older", "Artist - New", "Old"}));
}

// Deleting asks first: a yes deletes the file, its row and its cue sheet, a no keeps them. The playing
// file's row offers no deletion.
TEST_F(TFileListTest, DeleteAsksThenRemovesTheFileAndItsRow)
{
    const QString first = MakeBroken("First.mp3", Today(10));
    const QString second = MakeBroken("Second.mp3", Today(9));
    TCueSheet sheet;
    sheet.AddTrack(0, "A - B");
    ASSERT_TRUE(sheet.SaveBeside(second, "FM"));
    const QString sheetPath = Folder() + "Second.cue";
    Open();
    QStringList asked;
    bool answer = false;
    FList->OnConfirmDelete = [&](const QString& path) {
        asked << path;
        return answer;
    };

    ChooseFromMenu(1, TFileMenuItems::DeleteFile);
    WaitForFilter();
    EXPECT_EQ(asked, QStringList{second});
    EXPECT_TRUE(QFileInfo::exists(second));
    EXPECT_TRUE(QFileInfo::exists(sheetPath));
    EXPECT_EQ(Titles(), (QStringList{"First", "Second"}));

    answer = true;
    ChooseFromMenu(1, TFileMenuItems::DeleteFile);
    WaitForFilter();
    EXPECT_FALSE(QFileInfo::exists(second));
    EXPECT_FALSE(QFileInfo::exists(sheetPath));
    EXPECT_EQ(Titles(), QStringList{"First"});

    EXPECT_EQ(VisibleMenuItems(0), (QStringList{"PlayMenuItem", "PlayFileDividerMenuItem",
                                                "FileLocationMenuItem", "DeleteFileMenuItem"}));
    FList->PlayingFilePath = first; // as fePlaying sets it
    EXPECT_EQ(VisibleMenuItems(0),
              (QStringList{"StopMenuItem", "PlayFileDividerMenuItem", "FileLocationMenuItem"}));
    EXPECT_TRUE(QFileInfo::exists(first));
}

// A new music folder text is scanned anew and the shared controls follow the new catalogue; the same
// text scans nothing.
TEST_F(TFileListTest, RelocateFollowsADifferentMusicFolder)
{
    MakeBroken("In the old folder.mp3", Today(10));
    const QString other = FEnvironment.Root() + "/Other music/";
    ASSERT_TRUE(WriteTestFile(other + "Moved/In the new folder.mp3", "x"));
    Open();
    FTitle->setText("folder");
    WaitForFilter();

    FList->Relocate(other);
    WaitForFilter();
    EXPECT_EQ(FList->Data()->FilePath(), other);
    EXPECT_EQ(Titles(), QStringList{"In the new folder"});
    EXPECT_EQ(FTimes->Params(), &FList->Data()->Times());
    EXPECT_EQ(FTitle->text(), "");
    FTitle->setText("nothing like it");
    WaitForFilter();
    EXPECT_EQ(Titles(), QStringList{});
    FTitle->clear();

    ASSERT_TRUE(WriteTestFile(other + "Later.mp3", "x"));
    FList->Relocate(other);
    WaitForFilter();
    EXPECT_EQ(Titles(), QStringList{"In the new folder"});

    // Away from the tab the time box still shows this list's ranges until another list takes it.
    FList->Deactivate();
    FList->Relocate(Folder());
    WaitForFilter();
    EXPECT_EQ(FTimes->Params(), &FList->Data()->Times());
    FList->Activate();
    EXPECT_EQ(Titles(), QStringList{"In the old folder"});
}

// The playing row shows its position bar; a click near the bar's end jumps there: the elapsed time and
// the player's file position follow, and the file ends soon after.
TEST_F(TFileListTest, PositionBarSeeksInThePlayingFile)
{
    const QString path = MakeMp3("Long.mp3", 60, Today(10));
    Open();
    PlayRow(0);
    ASSERT_EQ(FList->PlayingFilePath, path);
    TFileListPanel& row = Row(0);
    ASSERT_TRUE(row.TrackBar->isVisible());
    EXPECT_FALSE(row.InfoLabel->isVisible());
    EXPECT_EQ(row.TrackBar->maximum(), 59);
    EXPECT_EQ(SkinDataName(row.TrackBar), "mp3_selected_trackbar");
    EXPECT_EQ(row.TrackBar->geometry().right() + 10, row.FormatLabel->x());

    // The right button does nothing; the left one jumps where it is released.
    const QPoint end(row.TrackBar->width() - 2, row.TrackBar->height() / 2);
    QTest::mouseClick(row.TrackBar, Qt::RightButton, {}, end);
    EXPECT_LT(FList->TimerTime * 86400, 30);
    QTest::mouseClick(row.TrackBar, Qt::LeftButton, {}, end);
    EXPECT_EQ(row.TrackBar->value(), 59);
    EXPECT_NEAR(FList->TimerTime * 86400, 59, 1e-6);
    EXPECT_EQ(row.TimerLabel->text(), "00:59");
    const std::uint64_t seekedTo = 55 * 128000 / 8;
    EXPECT_TRUE(WaitUntil([] {
        return TAudioFileStream::Channel() == 0 ||
               GetAudioEngine().GetFilePosition(TAudioFileStream::Channel(), TFilePosition::Current) >=
                   seekedTo;
    }));
    // The only file has ended: the player stops.
    EXPECT_TRUE(WaitUntil([this] { return FList->PlayingFilePath.isEmpty(); }));
    EXPECT_FALSE(Row(0).TrackBar->isVisible());
    EXPECT_EQ(Row(0).TimerLabel->text(), "01:00");
}

// A file that ends is followed by the next one of the filtered list (one that cannot be opened ends at
// once); after the last one the player stops.
TEST_F(TFileListTest, FinishedFileIsFollowedByTheNextOfTheFilteredList)
{
    MakeMp3("Take 1.mp3", 0.5, Today(12));
    MakeBroken("Take 2.mp3", Today(11));
    MakeMp3("Other.mp3", 0.5, Today(10));
    MakeMp3("Take 3.mp3", 0.5, Today(9));
    MakeBroken("Take 4.mp3", Today(8));
    Open();
    FTitle->setText("take");
    WaitForFilter();
    PlayRow(0);
    EXPECT_TRUE(WaitUntil([this] { return FList->PlayingFilePath.isEmpty(); }));
    EXPECT_EQ(FPlayed, (QStringList{"Take 1.mp3", "Take 2.mp3", "Take 3.mp3", "Take 4.mp3"}));
    EXPECT_FALSE(FList->Timer()->isActive());
}

// Without a file manager on the session bus, "file location" opens the file's folder.
TEST_F(TFileListTest, FileLocationWithoutAFileManagerOpensTheFolder)
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    TUrlCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "Open");
    const QString path = MakeBroken("Station/Artist - Track.mp3", Today(10));
    Open();
    ChooseFromMenu(0, TFileMenuItems::FileLocation);
    EXPECT_TRUE(WaitUntil([&catcher] { return !catcher.Urls.isEmpty(); }));
    EXPECT_EQ(catcher.Urls, QList<QUrl>{QUrl::fromLocalFile(Folder() + "Station")});
    QDesktopServices::unsetUrlHandler("file");
}

} // namespace

#include "TFileListBoxUnitTest.moc"
