/*
 * Helpers that run the real program on a private Xvfb display and drive it from outside.
 * StartVirtualDisplay starts the server and sets DisplayName, which RunTool and TKolvenaOnDisplay
 * pass to their child processes as DISPLAY, so it has to succeed before anything reaches the
 * display. Window lookups, clicks and key presses each run one xdotool process through RunTool.
 * Screenshots are grabbed with QScreen from this process's own display. The fixture helpers write
 * the tone stream, its titles and the playlists into a TFixtureServer and read back the paths it
 * was asked for; every wait is a bounded PollUntil.
 */
#include "TDesktopSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include "TFixtureServer.h"
#include "core/TLumetraRegistrySettingsUnit.h"
#include "platform/dataset/TDateTime.h"

namespace {

// Holds ":N" only after StartVirtualDisplay got a server running; until then it is empty, and
// child processes get an empty DISPLAY.
QString DisplayName;

// Polls the condition every interval until it holds or the time is up; true when it held.
template <typename TCondition>
bool PollUntil(int timeoutMs, int intervalMs, TCondition condition)
{
    QElapsedTimer timer;
    timer.start();
    // With a timeout of zero or less the condition is never asked; after the last sleep the loop
    // ends without asking again.
    while (timer.elapsed() < timeoutMs) {
        if (condition())
            return true;
        QThread::msleep(intervalMs);
    }
    return false;
}

QStringList VisibleWindows(const QString& titlePattern)
{
    // xdotool prints one window id per line; with no match the output is empty and the list has no
    // entries.
    return RunTool("xdotool", {"search", "--onlyvisible", "--name", titlePattern}).split('\n', Qt::SkipEmptyParts);
}

QRect WindowGeometry(const QString& id)
{
    QRect geometry;
    // The --shell output has lines such as "X=907"; section takes the text after the first '='.
    // moveLeft keeps the width and setWidth keeps the left edge, so the order of the lines does
    // not matter. Other keys are ignored, and output without these keys leaves a null, empty
    // rectangle.
    for (const QString& line : RunTool("xdotool", {"getwindowgeometry", "--shell", id}).split('\n')) {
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
    return geometry;
}

} // namespace

void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

void PrintTo(const QRect& rect, std::ostream* out)
{
    *out << rect.width() << " x " << rect.height() << " at (" << rect.x() << ", " << rect.y() << ")";
}

QString VirtualDisplay()
{
    return DisplayName;
}

// The tool gets a copy of this process's environment with DISPLAY set to the test's Xvfb. After 30
// s it is killed, and the text "PROGRAM did not finish" is returned in place of its output.
// trimmed drops the final newline.
QString RunTool(const QString& program, const QStringList& arguments, QProcess::ProcessChannelMode channels)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", DisplayName);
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

TKolvenaOnDisplay::TKolvenaOnDisplay(const QStringList& arguments, const QString& streamHost)
    : TKolvenaOnDisplay(arguments, THosts{streamHost, {}, {}})
{
}

TKolvenaOnDisplay::TKolvenaOnDisplay(const QStringList& arguments, const THosts& hosts)
{
    // This only affects ordinary starts, and only when the test did not ask for a never-updated
    // catalogue and no date is stored yet. It has to happen before the start, because the program
    // reads the setting while it starts.
    if (!arguments.contains("-install") && !hosts.CatalogueNeverUpdated &&
        !TLumetraRegistrySettings::IsRegistryParamExists(TLumetraRegistrySettings::LastDBUpdateDateTimeName))
        TLumetraRegistrySettings::SetLastDBUpdateDateTime(QDateTimeToDateTime(QDateTime::currentDateTime()));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", DisplayName);
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("KOLVENA_AUDIO_OUTPUT", "null");
    environment.insert("QT_LOGGING_RULES", "kolvena.*.info=true");
    if (!hosts.Stream.isEmpty())
        environment.insert("KOLVENA_STREAM_HOST", hosts.Stream);
    if (!hosts.Catalogue.isEmpty())
        environment.insert("KOLVENA_CATALOGUE_HOST", hosts.Catalogue);
    // Without an update site the check finds no server at once.
    environment.insert("KOLVENA_UPDATE_HOST", hosts.Update.isEmpty() ? QStringLiteral("127.0.0.1:1") : hosts.Update);
    FProcess.setProcessEnvironment(environment);
    FProcess.setProcessChannelMode(QProcess::MergedChannels);
    // The result of waitForStarted is not checked; a program that never started shows up as
    // IsRunning false and WaitForExit false.
    FProcess.start(qEnvironmentVariable("KOLVENA_BIN_DIR") + "/kolvena", arguments);
    FProcess.waitForStarted(5000);
}

TKolvenaOnDisplay::~TKolvenaOnDisplay()
{
    // A program still running at the end of the test's scope is killed, so it cannot outlive its
    // test.
    if (FProcess.state() != QProcess::NotRunning) {
        FProcess.kill();
        FProcess.waitForFinished(5000);
    }
}

bool TKolvenaOnDisplay::WaitForExit(int timeoutMs)
{
    // Output is moved from the process into FLog, so text read here stays in later Log calls. Only
    // a normal exit with code 0 counts; a crash or a timeout gives false.
    const bool ended = FProcess.waitForFinished(timeoutMs);
    FLog += QString::fromUtf8(FProcess.readAll());
    return ended && FProcess.exitStatus() == QProcess::NormalExit && FProcess.exitCode() == 0;
}

bool TKolvenaOnDisplay::IsRunning() const
{
    return FProcess.state() != QProcess::NotRunning;
}

QString TKolvenaOnDisplay::Log()
{
    // Not const, because it moves the output buffered so far from the process into FLog.
    FLog += QString::fromUtf8(FProcess.readAll());
    return FLog;
}

QRect WaitForWindow(const QString& titlePattern, int timeoutMs)
{
    QRect geometry;
    // Every 200 ms it takes the first matching id. An empty rectangle keeps the loop polling, and
    // on timeout the last, empty geometry is returned.
    PollUntil(timeoutMs, 200, [&] {
        const QStringList ids = VisibleWindows(titlePattern);
        geometry = ids.isEmpty() ? QRect() : WindowGeometry(ids.first());
        return !geometry.isEmpty();
    });
    return geometry;
}

QRect WaitForMainWindow()
{
    // The anchors keep out titles that merely contain "Kolvena N.N" inside a longer text.
    return WaitForWindow(QStringLiteral("^Kolvena [0-9]+\\.[0-9]+$"));
}

bool WaitForVisibleWindows(int count)
{
    return PollUntil(20000, 100, [count] {
        // This searches by window class rather than title, so the program's menus count as windows
        // too.
        return RunTool("xdotool", {"search", "--onlyvisible", "--class", "kolvena"})
                   .split('\n', Qt::SkipEmptyParts)
                   .size() >= count;
    });
}

bool WaitForWindowToClose(const QString& titlePattern, int timeoutMs)
{
    return PollUntil(timeoutMs, 200, [&] { return VisibleWindows(titlePattern).isEmpty(); });
}

void Click(const QRect& window, QPoint at, int count)
{
    // Window-relative points become screen points: a window at (907, 510) and KPlayButton (19, 39)
    // give a click at (926, 549). Button 1 is used, with 100 ms between repeated clicks.
    RunTool("xdotool", {"mousemove", QString::number(window.x() + at.x()), QString::number(window.y() + at.y()),
                        "click", "--repeat", QString::number(count), "--delay", "100", "1"});
}

void TypeText(const QString& text)
{
    RunTool("xdotool", {"type", "--delay", "30", text});
}

void PressKeys(const QStringList& keys)
{
    RunTool("xdotool", QStringList{"key", "--delay", "50"} + keys);
}

QString SaveScreenshot(const QString& name)
{
    // The folder is output/<application name> under the working directory, and mkpath creates it
    // when it is missing.
    const QString folder = QDir::currentPath() + "/output/" + QCoreApplication::applicationName();
    QDir().mkpath(folder);
    const QString path = folder + "/" + name + ".png";
    // Window 0 is the root window of this process's display, which main pointed at the Xvfb
    // server.
    QGuiApplication::primaryScreen()->grabWindow(0).save(path);
    return path;
}

void SaveGalleryPicture(const QString& name, const QRect& area)
{
    const QString folder = qEnvironmentVariable("KOLVENA_GALLERY_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QScreen* screen = QGuiApplication::primaryScreen();
    // The area is in screen coordinates, as WaitForWindow returns them.
    const QPixmap picture = area.isEmpty() ? screen->grabWindow(0)
                                           : screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    picture.save(folder + "/" + name + ".png");
}

void QuitFromSystemMenu(const QRect& mainWindow)
{
    Click(mainWindow, MainWindowPlaces::KSystemMenuButton);
    // Up and Return are pressed only once the menu shows as a second window; otherwise nothing is
    // pressed.
    if (WaitForVisibleWindows(2))
        PressKeys({"Up", "Return"});
}

bool ServeToneStream(const TFixtureServer& server)
{
    // The server answers /stream/NAME from its folder streams/.
    const QString stream = server.Root() + "/streams/tone.mp3";
    QDir().mkpath(QFileInfo(stream).path());
    // -write_xing 0 and -id3v2_version 0 leave out the Xing header and the ID3v2 tag, so the file
    // holds MP3 frames from its first byte.
    RunTool("ffmpeg", {"-y", "-loglevel", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=6", "-c:a",
                       "libmp3lame", "-b:a", "128k", "-write_xing", "0", "-id3v2_version", "0", stream});
    // 48000 bytes are 3 seconds at 128 kbit/s.
    QStringList titles;
    // Each title starts at a byte offset: track 2 at 96000. The 200 entries cover 600 s.
    for (int track = 0; track < 200; ++track)
        titles << QStringLiteral(R"({"at": %1, "title": "Artist - Track %2"})").arg(track * 48000).arg(track);
    // The result is true only when ffmpeg left a non-empty file and the titles file was written.
    return QFileInfo(stream).size() > 0 &&
           server.WriteFile("streams/tone.mp3.titles.json", ("[" + titles.join(",") + "]").toUtf8());
}

bool ServeTonePlaylist(const TFixtureServer& server, const QString& playlistPath)
{
    QString playlist = "[playlist]\nNumberOfEntries=4\n";
    const char* const bitrates[] = {"64", "128", "192", "320"};
    // All four entries name the same stream URL and differ only in their listed bitrate.
    for (int entry = 1; entry <= 4; ++entry)
        playlist +=
            QStringLiteral("File%1=%2\nBitrate%1=%3\n").arg(entry).arg(server.URL(KToneStreamPath), bitrates[entry - 1]);
    // mid(1) drops the leading '/', so "/pls/23358" is written as "pls/23358" below the server's
    // root.
    return server.WriteFile(playlistPath.mid(1), playlist.toUtf8());
}

QStringList RequestedPaths(const TFixtureServer& server, qsizetype from)
{
    QStringList paths;
    const QList<QJsonObject> requests = server.Requests();
    // A start index at or beyond the number of requests gives an empty list.
    for (qsizetype i = from; i < requests.size(); ++i)
        paths << requests[i].value("path").toString();
    return paths;
}

bool WaitForRequest(const TFixtureServer& server, const QString& path, qsizetype from)
{
    // A nonzero from lets a later start ignore the requests of earlier runs in the same test.
    return PollUntil(20000, 100, [&] { return RequestedPaths(server, from).contains(path); });
}

QString WaitForRecording(const QString& folder)
{
    QString found;
    PollUntil(30000, 100, [&] {
        // The search recurses into subfolders; when several MP3 files exist, which one comes first
        // follows the iterator's order.
        QDirIterator files(folder, {"*.mp3"}, QDir::Files, QDirIterator::Subdirectories);
        found = files.hasNext() ? files.next() : QString();
        return !found.isEmpty();
    });
    return found;
}

// Starts Xvfb on the first free display number from a base taken from the process id; the display is
// ready when its socket exists. Gives the server, or null when none could be started.
std::unique_ptr<QProcess> StartVirtualDisplay()
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        // The numbers stay in 100..899. For example, pid 12345 gives 445 on attempt 0 and 482 on
        // attempt 1.
        const int number = 100 + (static_cast<int>(QCoreApplication::applicationPid()) + attempt * 37) % 800;
        // An existing lock file means the display number is taken.
        if (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
            continue;
        auto server = std::make_unique<QProcess>();
        server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server->start(QStringLiteral("Xvfb"),
                      {QStringLiteral(":%1").arg(number), "-screen", "0",
                       QStringLiteral("%1x%2x24").arg(KScreenSize.width()).arg(KScreenSize.height()), "-nolisten",
                       "tcp"});
        // If Xvfb cannot start at all, later numbers would fail the same way, so the search stops.
        if (!server->waitForStarted(5000))
            return nullptr;
        // The condition also holds when the server has exited, which ends the wait early; the
        // state check below tells the two cases apart.
        const bool ready = PollUntil(10000, 50, [&] {
            return server->state() != QProcess::Running ||
                   QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number));
        });
        if (ready && server->state() == QProcess::Running) {
            DisplayName = QStringLiteral(":%1").arg(number);
            return server;
        }
        // The server is stopped before the next display number is tried.
        server->kill();
        server->waitForFinished(5000);
    }
    return nullptr;
}
