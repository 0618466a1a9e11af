// The settings and about windows of the real program under a virtual display (Xvfb), driven and
// watched from outside with xdotool.

#include <functional>

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include "TDesktopSession.h"
#include "TFixtureServer.h"
#include "core/TLumetraRegistrySettingsUnit.h"
#include "support/TScopedUserEnvironment.h"

namespace {

using namespace MainWindowPlaces;

// The main window's tab strip: below the caption (22) and the button panel (35), 26 pixels high; and
// the first row's elapsed time, at the right of its title line.
const QRect KTabStrip(0, 57, 373, 26);
const QRect KFirstRowTime(290, 88, 60, 22);

// Places in the settings window (535 x 310: a one-pixel border, the 22-pixel caption, then the
// client area): the section rows (20 high) at the left, the language rows on the language page, the
// music folder's browse button at the right end of its edit, and the apply and close buttons.
const QPoint KSectionRow(60, 39);
const QPoint KLanguageRow(250, 63);
const int KRowHeight = 20;
const QPoint KMusicFolderBrowseButton(507, 176);
const QPoint KApplyButton(409, 288);
const QPoint KCloseButton(490, 288);

const QString KRussianSettings = QString::fromUtf8("^Настройки Kolvena$");
const QString KEnglishSettings = "^Kolvena settings$";
const QString KRussianAbout = QString::fromUtf8("^О программе$");
const QString KEnglishAbout = "^About$";

QPoint Row(QPoint first, int row)
{
    return first + QPoint(0, row * KRowHeight);
}

// A person whose interface language is the built-in Russian, whatever the machine's locale.
void InstallRussianSpeaker()
{
    TKolvenaOnDisplay install({"-install"});
    ASSERT_TRUE(install.WaitForExit()) << install.Log().toStdString();
    TLumetraRegistrySettings::SetActiveLCID(0);
}

QImage Grab(const QRect& area)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

// Waits (bounded) until the condition holds, looking every 100 ms.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(100);
    }
    return true;
}

// Waits (bounded) until the picture of the area passes the check.
bool WaitForPicture(const QRect& area, const std::function<bool(const QImage&)>& check)
{
    return WaitUntil([&] { return check(Grab(area)); });
}

// The picture of the area once it has stayed the same for half a second (the window has painted it).
QImage SettledPicture(const QRect& area)
{
    QImage last;
    int sameInARow = 0;
    WaitForPicture(area, [&](const QImage& picture) {
        sameInARow = picture == last ? sameInARow + 1 : 0;
        last = picture;
        return sameInARow >= 5;
    });
    return last;
}

// Waits (bounded) until the picture of the area has changed twice: a playing row's elapsed time shows
// and then ticks, which it does only once the station plays.
bool WaitForTwoChanges(const QRect& area)
{
    QImage last = Grab(area);
    int changes = 0;
    return WaitForPicture(area, [&](const QImage& picture) {
        if (picture != last)
            ++changes;
        last = picture;
        return changes >= 2;
    });
}

// Opens the main window's system menu (one more window of the program) and chooses an item by keys:
// the visible items are hide, update, catalogue update, settings, music folder, about, the sleep timer
// and quit. Items are counted from the top.
void ChooseFromSystemMenu(const QRect& mainWindow, int openWindows, const QStringList& keys)
{
    Click(mainWindow, KSystemMenuButton);
    if (WaitForVisibleWindows(openWindows + 1))
        PressKeys(keys);
}

const QStringList KSettingsItem = {"Down", "Down", "Down", "Down", "Return"};
const QStringList KAboutItem = {"Down", "Down", "Down", "Down", "Down", "Down", "Return"};

// Brings the window whose title matches to the front (the virtual display has no window manager) and
// waits until its area has settled.
void Raise(const QString& titlePattern, const QRect& window)
{
    RunTool("xdotool", {"search", "--onlyvisible", "--name", titlePattern, "windowraise"});
    SettledPicture(window);
}

// Pictures of each section of the settings window and of the about window for the gallery; the
// settings window ends in front.
void SaveWindowPictures(const QString& language, const QRect& settings, const QString& settingsTitle,
                        const QRect& about, const QString& aboutTitle)
{
    Raise(aboutTitle, about);
    SaveGalleryPicture(language + "-about", about);
    Raise(settingsTitle, settings);
    const char* const sections[] = {"main", "connection", "language"};
    for (int section = 0; section < 3; ++section) {
        Click(settings, Row(KSectionRow, section));
        SettledPicture(settings);
        SaveGalleryPicture(language + "-settings-" + sections[section], settings);
    }
}

// With the about and settings windows open, choosing English and applying changes the texts of every
// window at once (the windows' titles, the main window's tabs); choosing Russian again brings back the
// very same pictures.
TEST(KolvenaSettingsWindow, AppliedLanguageChangesEveryWindowAtOnceAndBack)
{
    ASSERT_FALSE(VirtualDisplay().isEmpty()) << "Xvfb could not be started";
    TScopedUserEnvironment environment;
    ASSERT_NO_FATAL_FAILURE(InstallRussianSpeaker());
    // Nothing is recorded here: the folder only reads as a person's would in the pictures.
    TLumetraRegistrySettings::SetMusicFolder("/home/listener/Music/Kolvena/");
    TKolvenaOnDisplay kolvena({});
    const QRect main = WaitForMainWindow();
    ASSERT_FALSE(main.isEmpty()) << "screenshot: " << SaveScreenshot("language-no-window").toStdString();
    const QRect tabs = KTabStrip.translated(main.topLeft());
    const QImage russianTabs = SettledPicture(tabs);

    ChooseFromSystemMenu(main, 1, KAboutItem);
    const QRect about = WaitForWindow(KRussianAbout);
    ASSERT_FALSE(about.isEmpty()) << "screenshot: " << SaveScreenshot("language-no-about").toStdString();
    ChooseFromSystemMenu(main, 2, KSettingsItem);
    const QRect settings = WaitForWindow(KRussianSettings);
    ASSERT_FALSE(settings.isEmpty()) << "screenshot: " << SaveScreenshot("language-no-settings").toStdString();
    SaveWindowPictures("ru", settings, KRussianSettings, about, KRussianAbout);

    // The language page is the last section; English is the row after the built-in Russian.
    Click(settings, Row(KLanguageRow, 1));
    Click(settings, KApplyButton);
    EXPECT_FALSE(WaitForWindow(KEnglishSettings).isEmpty())
        << "screenshot: " << SaveScreenshot("language-english-settings").toStdString();
    EXPECT_FALSE(WaitForWindow(KEnglishAbout).isEmpty())
        << "screenshot: " << SaveScreenshot("language-english-about").toStdString();
    EXPECT_TRUE(WaitForPicture(tabs, [&](const QImage& picture) { return picture != russianTabs; }))
        << "screenshot: " << SaveScreenshot("language-english-tabs").toStdString();
    SaveWindowPictures("en", settings, KEnglishSettings, about, KEnglishAbout);

    Click(settings, Row(KLanguageRow, 0));
    Click(settings, KApplyButton);
    EXPECT_FALSE(WaitForWindow(KRussianSettings).isEmpty())
        << "screenshot: " << SaveScreenshot("language-russian-settings").toStdString();
    EXPECT_FALSE(WaitForWindow(KRussianAbout).isEmpty())
        << "screenshot: " << SaveScreenshot("language-russian-about").toStdString();
    EXPECT_TRUE(WaitForPicture(tabs, [&](const QImage& picture) { return picture == russianTabs; }))
        << "screenshot: " << SaveScreenshot("language-russian-tabs").toStdString();

    Click(settings, KCloseButton);
    EXPECT_TRUE(WaitForWindowToClose(KRussianSettings));
    QuitFromSystemMenu(main);
    EXPECT_TRUE(kolvena.WaitForExit()) << kolvena.Log().toStdString();
}

// A folder chosen in the settings and applied receives the next recording.
TEST(KolvenaSettingsWindow, TheChosenMusicFolderReceivesTheNextRecording)
{
    ASSERT_FALSE(VirtualDisplay().isEmpty()) << "Xvfb could not be started";
    TScopedUserEnvironment environment;
    TFixtureServer server;
    ASSERT_TRUE(server.Start()) << server.ErrorText().toStdString();
    // The first station of the demo catalogue.
    ASSERT_TRUE(ServeToneStream(server) && ServeTonePlaylist(server, "/pls/23358"));
    ASSERT_NO_FATAL_FAILURE(InstallRussianSpeaker());
    const QString chosen = environment.Root() + "/Recordings";
    ASSERT_TRUE(QDir().mkpath(chosen));

    TKolvenaOnDisplay kolvena({}, server.HostAndPort());
    const QRect main = WaitForMainWindow();
    ASSERT_FALSE(main.isEmpty()) << "screenshot: " << SaveScreenshot("folder-no-window").toStdString();
    ChooseFromSystemMenu(main, 1, KSettingsItem);
    const QRect settings = WaitForWindow(KRussianSettings);
    ASSERT_FALSE(settings.isEmpty()) << "screenshot: " << SaveScreenshot("folder-no-settings").toStdString();

    // The folder picker takes a typed folder.
    Click(settings, KMusicFolderBrowseButton);
    const QRect picker = WaitForWindow(QString::fromUtf8("^Выберите папку сохранения музыки$"));
    ASSERT_FALSE(picker.isEmpty()) << "screenshot: " << SaveScreenshot("folder-no-picker").toStdString();
    // Its "Directory" edit (53 pixels above its bottom edge) takes the keyboard once clicked.
    Click(picker, QPoint(picker.width() / 2, picker.height() - 53));
    PressKeys({"ctrl+a"});
    TypeText(chosen);
    PressKeys({"Return"});
    ASSERT_TRUE(WaitForWindowToClose(QString::fromUtf8("^Выберите папку сохранения музыки$")))
        << "screenshot: " << SaveScreenshot("folder-picker").toStdString();
    Click(settings, KApplyButton);
    Click(settings, KCloseButton);
    ASSERT_TRUE(WaitForWindowToClose(KRussianSettings))
        << "screenshot: " << SaveScreenshot("folder-settings-open").toStdString();

    Click(main, KFirstRow, 2);
    ASSERT_TRUE(WaitForRequest(server, KToneStreamPath, 0))
        << "screenshot: " << SaveScreenshot("folder-play").toStdString() << "\n" << kolvena.Log().toStdString();
    // Recording starts only once the station plays.
    ASSERT_TRUE(WaitForTwoChanges(KFirstRowTime.translated(main.topLeft())))
        << "screenshot: " << SaveScreenshot("folder-playing").toStdString();
    Click(main, KRecordButton);
    const QString recording = WaitForRecording(chosen);
    EXPECT_FALSE(recording.isEmpty()) << "screenshot: " << SaveScreenshot("folder-record").toStdString() << "\n"
                                      << kolvena.Log().toStdString();
    EXPECT_FALSE(QDirIterator(environment.MusicDir(), {"*.mp3"}, QDir::Files, QDirIterator::Subdirectories).hasNext());

    QuitFromSystemMenu(main);
    EXPECT_TRUE(kolvena.WaitForExit()) << kolvena.Log().toStdString();
}

} // namespace
