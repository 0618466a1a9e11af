// The real program under a virtual display (Xvfb), driven and watched from outside with xdotool.

#include <memory>
#include <ostream>

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonObject>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRect>
#include <QScreen>
#include <QThread>

#include "TFixtureServer.h"
#include "support/TScopedUserEnvironment.h"
#include "support/TTestEnvironment.h"

void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

void PrintTo(const QRect& rect, std::ostream* out)
{
    *out << rect.width() << " x " << rect.height() << " at (" << rect.x() << ", " << rect.y() << ")";
}

namespace {

const QSize KScreenSize(1280, 1024);

// The display the test's Xvfb serves, ":N".
QString VirtualDisplay;

// Starts Xvfb on the first free display number from a base taken from the process id; the display is
// ready when its socket exists. Returns the server, or null when none could be started.
std::unique_ptr<QProcess> StartVirtualDisplay()
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int number = 100 + (static_cast<int>(QCoreApplication::applicationPid()) + attempt * 37) % 800;
        if (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
            continue;
        auto server = std::make_unique<QProcess>();
        server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server->start(QStringLiteral("Xvfb"),
                      {QStringLiteral(":%1").arg(number), "-screen", "0",
                       QStringLiteral("%1x%2x24").arg(KScreenSize.width()).arg(KScreenSize.height()),
                       "-nolisten", "tcp"});
        if (!server->waitForStarted(5000))
            return nullptr;
        QElapsedTimer timer;
        timer.start();
        while (server->state() == QProcess::Running && timer.elapsed() < 10000) {
            if (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))) {
                VirtualDisplay = QStringLiteral(":%1").arg(number);
                return server;
            }
            QThread::msleep(50);
        }
        server->kill();
        server->waitForFinished(5000);
    }
    return nullptr;
}

// Runs a tool to its end (bounded) and gives its standard output (and its error output with
// MergedChannels).
QString RunTool(const QString& program, const QStringList& arguments,
                QProcess::ProcessChannelMode channels = QProcess::SeparateChannels)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", VirtualDisplay);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(channels);
    process.start(program, arguments);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(5000);
        return program + " did not finish";
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The real program in the test's private user environment, on the virtual display.
class TKolvenaOnDisplay
{
public:
    // streamHost: where the stations' playlists and streams are asked for ("127.0.0.1:port").
    explicit TKolvenaOnDisplay(const QStringList& arguments, const QString& streamHost = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", VirtualDisplay);
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("KOLVENA_AUDIO_OUTPUT", "null");
        if (!streamHost.isEmpty())
            environment.insert("KOLVENA_STREAM_HOST", streamHost);
        environment.insert("QT_LOGGING_RULES", "kolvena.*.info=true");
        environment.insert("KOLVENA_UPDATE_HOST", "127.0.0.1:1"); // the update check finds no server at once
        FProcess.setProcessEnvironment(environment);
        FProcess.setProcessChannelMode(QProcess::MergedChannels);
        FProcess.start(qEnvironmentVariable("KOLVENA_BIN_DIR") + "/kolvena", arguments);
        EXPECT_TRUE(FProcess.waitForStarted(5000));
    }

    ~TKolvenaOnDisplay()
    {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.kill();
            FProcess.waitForFinished(5000);
        }
    }

    bool WaitForExit(int timeoutMs = 20000)
    {
        const bool ended = FProcess.waitForFinished(timeoutMs);
        FLog += QString::fromUtf8(FProcess.readAll());
        return ended && FProcess.exitCode() == 0;
    }

    QString Log()
    {
        FLog += QString::fromUtf8(FProcess.readAll());
        return FLog;
    }

private:
    QProcess FProcess;
    QString FLog;
};

// The geometry of the program's visible main window, asked from the display until it shows (bounded);
// an empty rectangle when it never does.
QRect WaitForMainWindow()
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30000) {
        const QString ids = RunTool(
            "xdotool", {"search", "--onlyvisible", "--name", QStringLiteral("^Kolvena [0-9]+\\.[0-9]+$")});
        if (!ids.isEmpty()) {
            QRect geometry;
            for (const QString& line :
                 RunTool("xdotool", {"getwindowgeometry", "--shell", ids.split('\n').first()}).split('\n')) {
                const QString value = line.section('=', 1);
                if (line.startsWith("X="))
                    geometry.moveLeft(value.toInt());
                else if (line.startsWith("Y="))
                    geometry.moveTop(value.toInt());
                else if (line.startsWith("WIDTH="))
                    geometry.setWidth(value.toInt());
                else if (line.startsWith("HEIGHT="))
                    geometry.setHeight(value.toInt());
            }
            if (!geometry.isEmpty())
                return geometry;
        }
        QThread::msleep(200);
    }
    return {};
}

// Waits (bounded) until the program shows the number of windows.
bool WaitForVisibleWindows(int count)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 20000) {
        const QString ids = RunTool("xdotool", {"search", "--onlyvisible", "--class", "kolvena"});
        if (ids.split('\n', Qt::SkipEmptyParts).size() >= count)
            return true;
        QThread::msleep(100);
    }
    return false;
}

// A picture of the whole display in the test's output folder, for a failed step.
QString SaveScreenshot(const QString& name)
{
    const QString folder = QDir::currentPath() + "/output/KolvenaMainWindowEndToEndTest";
    QDir().mkpath(folder);
    const QString path = folder + "/" + name + ".png";
    QGuiApplication::primaryScreen()->grabWindow(0).save(path);
    return path;
}

// On a first start (no settings) the window is 373 x 514 in the bottom-right corner of the screen's
// work area (the whole screen of a display without panels).
TEST(KolvenaMainWindow, FirstStartPlacesTheWindowAtTheBottomRight)
{
    ASSERT_FALSE(VirtualDisplay.isEmpty()) << "Xvfb could not be started";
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
    ASSERT_FALSE(VirtualDisplay.isEmpty()) << "Xvfb could not be started";
    TScopedUserEnvironment environment;
    TKolvenaOnDisplay install({"-install"});
    ASSERT_TRUE(install.WaitForExit()) << install.Log().toStdString();

    TKolvenaOnDisplay kolvena({});
    const QRect geometry = WaitForMainWindow();
    ASSERT_FALSE(geometry.isEmpty()) << "screenshot: " << SaveScreenshot("quit-no-window").toStdString();
    // The system-menu button sits at the caption's left, 3 pixels in, 18 pixels square.
    RunTool("xdotool", {"mousemove", QString::number(geometry.x() + 12), QString::number(geometry.y() + 11),
                        "click", "1"});
    // The open menu (a second visible window of the program) has the keyboard: up from no item is
    // the last item.
    ASSERT_TRUE(WaitForVisibleWindows(2)) << "screenshot: " << SaveScreenshot("quit-no-menu").toStdString();
    RunTool("xdotool", {"key", "Up", "Return"});
    EXPECT_TRUE(kolvena.WaitForExit()) << "screenshot: " << SaveScreenshot("quit").toStdString() << "\n"
                                       << kolvena.Log().toStdString();
}

// Places in the window (373 x 514), from its layout: the 22-pixel caption with the system-menu button
// at its left; the 35-pixel button panel (play, stop, record, each 38 pixels wide with 2 between);
// 26 pixels of tabs; the list 3 pixels lower with 45-pixel rows, the favourite star below a row's
// title at its left; the 59-pixel filter panel at the bottom with the title edit in its upper half.
const QPoint KSystemMenuButton(12, 11);
const QPoint KStopButton(57, 39);
const QPoint KRecordButton(97, 39);
const QPoint KFirstRow(150, 100);
const QRect KSecondRow(0, 133, 340, 41);
const QPoint KFirstRowFavouriteStar(30, 120);
const QPoint KTitleEdit(180, 469);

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
const QString KStreamPath = "/stream/tone.mp3";

// Serves both stations' playlists (every bitrate the catalogue lists) and one looping MP3 stream
// whose track title changes every 3 seconds (48000 bytes at 128 kbit/s), so that a recording ends
// soon. False when the stream could not be made.
bool ServeStations(const TFixtureServer& server)
{
    const QString stream = server.Root() + "/streams/tone.mp3";
    QDir().mkpath(server.Root() + "/streams");
    RunTool("ffmpeg", {"-y", "-loglevel", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=6", "-c:a",
                       "libmp3lame", "-b:a", "128k", "-write_xing", "0", "-id3v2_version", "0", stream});
    QStringList titles;
    for (int track = 0; track < 200; ++track)
        titles << QStringLiteral(R"({"at": %1, "title": "Artist - Track %2"})").arg(track * 48000).arg(track);
    QString playlist = "[playlist]\nNumberOfEntries=4\n";
    const char* const bitrates[] = {"64", "128", "192", "320"};
    for (int entry = 1; entry <= 4; ++entry)
        playlist += QStringLiteral("File%1=%2\nBitrate%1=%3\n").arg(entry).arg(server.URL(KStreamPath),
                                                                              bitrates[entry - 1]);
    return QFileInfo(stream).size() > 0 &&
           server.WriteFile("streams/tone.mp3.titles.json", ("[" + titles.join(",") + "]").toUtf8()) &&
           server.WriteFile(QString(KFoundStation.PlaylistPath).mid(1), playlist.toUtf8()) &&
           server.WriteFile(QString(KFirstStation.PlaylistPath).mid(1), playlist.toUtf8());
}

// Clicks (count times, as a double click with 2) at a place of the window.
void Click(const QRect& window, QPoint at, int count = 1)
{
    RunTool("xdotool", {"mousemove", QString::number(window.x() + at.x()), QString::number(window.y() + at.y()),
                        "click", "--repeat", QString::number(count), "--delay", "100", "1"});
}

// Types a title into the title edit and waits (bounded) until the list has narrowed to one row: the
// list filters a moment after the last key, and then its second row is empty, of one colour.
bool TypeTitleOfOneStation(const QRect& window, const QString& title)
{
    Click(window, KTitleEdit);
    RunTool("xdotool", {"type", "--delay", "30", title});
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

// The paths the server was asked for, from the request with the index on.
QStringList RequestedPaths(const TFixtureServer& server, qsizetype from = 0)
{
    QStringList paths;
    const QList<QJsonObject> requests = server.Requests();
    for (qsizetype i = from; i < requests.size(); ++i)
        paths << requests[i].value("path").toString();
    return paths;
}

// Waits (bounded) until the server was asked for the path, from the request with the index on.
bool WaitForRequest(const TFixtureServer& server, const QString& path, qsizetype from)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 20000) {
        if (RequestedPaths(server, from).contains(path))
            return true;
        QThread::msleep(100);
    }
    return false;
}

// Waits (bounded) for the first finished MP3 file below the folder; empty when none comes.
QString WaitForRecording(const QString& folder)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30000) {
        QDirIterator files(folder, {"*.mp3"}, QDir::Files, QDirIterator::Subdirectories);
        if (files.hasNext())
            return files.next();
        QThread::msleep(100);
    }
    return {};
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

// Opens the system menu from the caption and chooses its last item, "Quit".
void QuitFromSystemMenu(const QRect& window)
{
    Click(window, KSystemMenuButton);
    if (WaitForVisibleWindows(2))
        RunTool("xdotool", {"key", "Up", "Return"});
}

// A person finds a station by its title, plays it, records a track, marks it as a favourite and quits;
// the next start plays it again. Stopped before quitting, the start after plays nothing.
TEST(KolvenaMainWindow, FindPlayRecordMarkAndResumeAStation)
{
    ASSERT_FALSE(VirtualDisplay.isEmpty()) << "Xvfb could not be started";
    TScopedUserEnvironment environment;
    TFixtureServer server;
    ASSERT_TRUE(server.Start()) << server.ErrorText().toStdString();
    ASSERT_TRUE(ServeStations(server));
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
        ASSERT_TRUE(WaitForRequest(server, KStreamPath, 0))
            << RequestedPaths(server).join(", ").toStdString() << "\nscreenshot: "
            << SaveScreenshot("play").toStdString() << "\n" << kolvena.Log().toStdString();
        EXPECT_EQ(RequestedPaths(server), QStringList({KFoundStation.PlaylistPath, KStreamPath}));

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
        ASSERT_TRUE(WaitForRequest(server, KStreamPath, before))
            << "screenshot: " << SaveScreenshot("resume").toStdString() << "\n" << kolvena.Log().toStdString();
        EXPECT_EQ(RequestedPaths(server, before), QStringList({KFoundStation.PlaylistPath, KStreamPath}));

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
    EXPECT_TRUE(WaitForRequest(server, KStreamPath, before))
        << "screenshot: " << SaveScreenshot("silent-start").toStdString();
    EXPECT_EQ(RequestedPaths(server, before), QStringList({KFirstStation.PlaylistPath, KStreamPath}))
        << "screenshot: " << SaveScreenshot("silent-start").toStdString();
}

} // namespace

int main(int argc, char** argv)
{
    PrepareTestEnvironment();
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (CTest's discovery) needs no display.
    const std::unique_ptr<QProcess> server = GTEST_FLAG_GET(list_tests) ? nullptr : StartVirtualDisplay();
    if (server) {
        // This process takes its screenshots from the same display.
        qputenv("DISPLAY", VirtualDisplay.toUtf8());
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    int result = 0;
    {
        QGuiApplication application(argc, argv);
        result = RUN_ALL_TESTS();
    }
    if (server) {
        server->terminate();
        if (!server->waitForFinished(5000))
            server->kill();
    }
    return result;
}
