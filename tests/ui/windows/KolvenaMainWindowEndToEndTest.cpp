// The real program under a virtual display (Xvfb), driven and watched from outside with xdotool.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include "TDesktopSession.h"
#include "TFixtureServer.h"
#include "support/TScopedUserEnvironment.h"

namespace {

using namespace MainWindowPlaces;

// On a first start (no settings) the window is 373 x 514 in the bottom-right corner of the screen's
// work area (the whole screen of a display without panels).
TEST(KolvenaMainWindow, FirstStartPlacesTheWindowAtTheBottomRight)
{
    ASSERT_FALSE(VirtualDisplay().isEmpty()) << "Xvfb could not be started";
    TScopedUserEnvironment environment;
    TKolvenaOnDisplay install({"-install"});
    ASSERT_TRUE(install.WaitForExit()) << install.Log().toStdString();

    TKolvenaOnDisplay kolvena({});
    const QRect geometry = WaitForMainWindow();
    const QRect expected(KScreenSize.width() - 373, KScreenSize.height() - 514, 373, 514);
    EXPECT_EQ(geometry, expected) << "screenshot: " << SaveScreenshot("first-start").toStdString() << "\n"
                                  << kolvena.Log().toStdString();
}

// The caption's system-menu button opens the system menu; its last item, "Quit", ends the program.
TEST(KolvenaMainWindow, SystemMenuQuitEndsTheProgram)
{
    ASSERT_FALSE(VirtualDisplay().isEmpty()) << "Xvfb could not be started";
    TScopedUserEnvironment environment;
    TKolvenaOnDisplay install({"-install"});
    ASSERT_TRUE(install.WaitForExit()) << install.Log().toStdString();

    TKolvenaOnDisplay kolvena({});
    const QRect geometry = WaitForMainWindow();
    ASSERT_FALSE(geometry.isEmpty()) << "screenshot: " << SaveScreenshot("quit-no-window").toStdString();
    // The system-menu button sits at the caption's left, 3 pixels in, 18 pixels square.
    Click(geometry, KSystemMenuButton);
    // The open menu (a second visible window of the program) has the keyboard: up from no item is
    // the last item.
    ASSERT_TRUE(WaitForVisibleWindows(2)) << "screenshot: " << SaveScreenshot("quit-no-menu").toStdString();
    PressKeys({"Up", "Return"});
    EXPECT_TRUE(kolvena.WaitForExit()) << "screenshot: " << SaveScreenshot("quit").toStdString() << "\n"
                                       << kolvena.Log().toStdString();
}

// Stations of the demo catalogue that "-install" puts in place: one far down the list whose title
// alone finds it, and the list's first station. Their playlists carry the program's decoded ids.
struct TStation
{
    const char* Title;
    const char* TypedTitle;
    const char* PlaylistPath;
};
const TStation KFoundStation{"Kingsway Soul Kitchen 99.3", "Kingsway Soul", "/pls/163160"};
const TStation KFirstStation{"Nordlys Deep House", "Nordlys Deep", "/pls/23358"};

// Types a title into the title edit and waits (bounded) until the list has narrowed to one row: the
// list filters a moment after the last key, and then its second row is empty, of one colour.
bool TypeTitleOfOneStation(const QRect& window, const QString& title)
{
    Click(window, KTitleEdit);
    TypeText(title);
    const QRect secondRow = KSecondRow.translated(window.topLeft());
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000) {
        const QImage row = QGuiApplication::primaryScreen()
                               ->grabWindow(0, secondRow.x(), secondRow.y(), secondRow.width(), secondRow.height())
                               .toImage();
        bool empty = !row.isNull();
        for (int y = 0; empty && y < row.height(); ++y)
            for (int x = 0; empty && x < row.width(); ++x)
                empty = row.pixel(x, y) == row.pixel(0, 0);
        if (empty)
            return true;
        QThread::msleep(100);
    }
    return false;
}

// Waits (bounded) until the favourites list, as kolvena-cli reads it, holds the title.
bool WaitForFavourite(const QString& title)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000) {
        if (RunTool(qEnvironmentVariable("KOLVENA_BIN_DIR") + "/kolvena-cli", {"stations", "--favourites"})
                .contains("\t" + title + "\t"))
            return true;
        QThread::msleep(200);
    }
    return false;
}

// A person finds a station by its title, plays it, records a track, marks it as a favourite and quits;
// the next start plays it again. Stopped before quitting, the start after plays nothing.
TEST(KolvenaMainWindow, FindPlayRecordMarkAndResumeAStation)
{
    ASSERT_FALSE(VirtualDisplay().isEmpty()) << "Xvfb could not be started";
    TScopedUserEnvironment environment;
    TFixtureServer server;
    ASSERT_TRUE(server.Start()) << server.ErrorText().toStdString();
    ASSERT_TRUE(ServeToneStream(server));
    ASSERT_TRUE(ServeTonePlaylist(server, KFoundStation.PlaylistPath));
    ASSERT_TRUE(ServeTonePlaylist(server, KFirstStation.PlaylistPath));
    TKolvenaOnDisplay install({"-install"});
    ASSERT_TRUE(install.WaitForExit()) << install.Log().toStdString();

    {
        TKolvenaOnDisplay kolvena({}, server.HostAndPort());
        const QRect window = WaitForMainWindow();
        ASSERT_FALSE(window.isEmpty()) << "screenshot: " << SaveScreenshot("play-no-window").toStdString();

        // The typed title leaves the station alone in the list: a double click on the first row plays it.
        ASSERT_TRUE(TypeTitleOfOneStation(window, KFoundStation.TypedTitle))
            << "screenshot: " << SaveScreenshot("narrow").toStdString();
        Click(window, KFirstRow, 2);
        ASSERT_TRUE(WaitForRequest(server, KToneStreamPath, 0))
            << RequestedPaths(server).join(", ").toStdString() << "\nscreenshot: "
            << SaveScreenshot("play").toStdString() << "\n" << kolvena.Log().toStdString();
        EXPECT_EQ(RequestedPaths(server), QStringList({KFoundStation.PlaylistPath, KToneStreamPath}));

        // Recording the current track saves it when the title changes next.
        Click(window, KRecordButton);
        const QString recording = WaitForRecording(environment.MusicDir());
        ASSERT_FALSE(recording.isEmpty()) << "screenshot: " << SaveScreenshot("record").toStdString() << "\n"
                                          << kolvena.Log().toStdString();
        EXPECT_GT(QFileInfo(recording).size(), 0);
        EXPECT_EQ(RunTool("ffmpeg", {"-v", "error", "-i", recording, "-f", "null", "-"}, QProcess::MergedChannels),
                  "")
            << recording.toStdString();

        Click(window, KFirstRowFavouriteStar);
        EXPECT_TRUE(WaitForFavourite(KFoundStation.Title))
            << "screenshot: " << SaveScreenshot("favourite").toStdString();

        QuitFromSystemMenu(window);
        ASSERT_TRUE(kolvena.WaitForExit()) << "screenshot: " << SaveScreenshot("quit-playing").toStdString()
                                           << "\n" << kolvena.Log().toStdString();
    }

    {
        const qsizetype before = server.Requests().size();
        TKolvenaOnDisplay kolvena({}, server.HostAndPort());
        const QRect window = WaitForMainWindow();
        ASSERT_FALSE(window.isEmpty()) << "screenshot: " << SaveScreenshot("resume-no-window").toStdString();
        ASSERT_TRUE(WaitForRequest(server, KToneStreamPath, before))
            << "screenshot: " << SaveScreenshot("resume").toStdString() << "\n" << kolvena.Log().toStdString();
        EXPECT_EQ(RequestedPaths(server, before), QStringList({KFoundStation.PlaylistPath, KToneStreamPath}));

        Click(window, KStopButton);
        QuitFromSystemMenu(window);
        ASSERT_TRUE(kolvena.WaitForExit()) << "screenshot: " << SaveScreenshot("quit-stopped").toStdString()
                                           << "\n" << kolvena.Log().toStdString();
    }

    // Nothing plays by itself: the first station asked for is the one a double click chooses.
    const qsizetype before = server.Requests().size();
    TKolvenaOnDisplay kolvena({}, server.HostAndPort());
    const QRect window = WaitForMainWindow();
    ASSERT_FALSE(window.isEmpty()) << "screenshot: " << SaveScreenshot("silent-no-window").toStdString();
    ASSERT_TRUE(TypeTitleOfOneStation(window, KFirstStation.TypedTitle))
        << "screenshot: " << SaveScreenshot("narrow-silent").toStdString();
    Click(window, KFirstRow, 2);
    EXPECT_TRUE(WaitForRequest(server, KToneStreamPath, before))
        << "screenshot: " << SaveScreenshot("silent-start").toStdString();
    EXPECT_EQ(RequestedPaths(server, before), QStringList({KFirstStation.PlaylistPath, KToneStreamPath}))
        << "screenshot: " << SaveScreenshot("silent-start").toStdString();
}

} // namespace
