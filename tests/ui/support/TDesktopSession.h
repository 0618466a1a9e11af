// The real program under a virtual display (Xvfb), driven and watched from outside with xdotool, the
// way a person uses it. A test program links kolvena_desktoptestsupport, whose main() starts the display
// (this process takes its screenshots from it) and runs the tests.

#pragma once

#include <memory>
#include <ostream>

#include <QJsonObject>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

class TFixtureServer;

// The display's size.
inline const QSize KScreenSize(1280, 1024);

// Starts Xvfb on a free display (the shared main does, before the tests run); null when none started.
std::unique_ptr<QProcess> StartVirtualDisplay();
// ":N" of the test's Xvfb; empty when none could be started (every test then fails at its first check).
QString VirtualDisplay();

// GoogleTest prints these in failure messages.
void PrintTo(const QString& text, std::ostream* out);
void PrintTo(const QRect& rect, std::ostream* out);

// Runs a tool on the virtual display to its end (bounded) and gives its standard output (and its error
// output with MergedChannels).
QString RunTool(const QString& program, const QStringList& arguments,
                QProcess::ProcessChannelMode channels = QProcess::SeparateChannels);

// The real program in the test's private user environment (TScopedUserEnvironment), on the virtual
// display, with the null sound output. The update check finds no server unless updateHost is given.
// An ordinary start finds the catalogue updated today (unless the settings say otherwise or the test
// asks for a catalogue that was never updated), so that the weekly catalogue update prompt does not
// stand before the main window.
class TKolvenaOnDisplay
{
public:
    struct THosts
    {
        QString Stream;    // where the stations' playlists and streams are asked for ("127.0.0.1:port")
        QString Update;    // the program's update site
        QString Catalogue; // the catalogue update site
        bool CatalogueNeverUpdated = false; // the start then asks to update the catalogue
    };

    explicit TKolvenaOnDisplay(const QStringList& arguments, const QString& streamHost = {});
    TKolvenaOnDisplay(const QStringList& arguments, const THosts& hosts);
    ~TKolvenaOnDisplay();

    TKolvenaOnDisplay(const TKolvenaOnDisplay&) = delete;
    TKolvenaOnDisplay& operator=(const TKolvenaOnDisplay&) = delete;

    // Waits (bounded) for the program to end; true when it ended with exit code 0.
    bool WaitForExit(int timeoutMs = 20000);
    bool IsRunning() const;
    // Everything the program wrote so far (standard output and error merged).
    QString Log();

private:
    QProcess FProcess;
    QString FLog;
};

// The geometry of the first visible window whose title matches the regular expression, asked from the
// display until it shows (bounded); an empty rectangle when it never does.
QRect WaitForWindow(const QString& titlePattern, int timeoutMs = 30000);
// The main window ("Kolvena N.N").
QRect WaitForMainWindow();
// Waits (bounded) until the program shows at least the number of windows (menus count).
bool WaitForVisibleWindows(int count);
// Waits (bounded) until no visible window's title matches.
bool WaitForWindowToClose(const QString& titlePattern, int timeoutMs = 20000);

// Clicks (count times; 2 is a double click) at a place of the window.
void Click(const QRect& window, QPoint at, int count = 1);
// Types text into the window that has the keyboard.
void TypeText(const QString& text);
// Presses keys by their X names ("Return", "Up", "ctrl+a").
void PressKeys(const QStringList& keys);

// A picture of the whole display in the test's output folder, for a failed step; gives its path.
QString SaveScreenshot(const QString& name);
// A picture of one window for the README's gallery ("en-settings", "ru-settings"), saved only when
// KOLVENA_GALLERY_DIR names a folder (scripts/gallery.sh sets it). An empty area takes the display.
void SaveGalleryPicture(const QString& name, const QRect& area);

// Places in the main window (373 x 514), from its layout: the 22-pixel caption with the system-menu
// button at its left; the 35-pixel button panel (play, stop, record, each 38 pixels wide with 2
// between); 26 pixels of tabs; the list 3 pixels lower with 45-pixel rows, the favourite star below a
// row's title at its left; the 59-pixel filter panel at the bottom with the title edit in its upper half.
namespace MainWindowPlaces {
inline const QPoint KSystemMenuButton(12, 11);
inline const QPoint KPlayButton(19, 39);
inline const QPoint KStopButton(57, 39);
inline const QPoint KRecordButton(97, 39);
inline const QPoint KFirstRow(150, 100);
inline const QRect KSecondRow(0, 133, 340, 41);
inline const QPoint KFirstRowFavouriteStar(30, 120);
inline const QPoint KTitleEdit(180, 469);
} // namespace MainWindowPlaces

// Opens the system menu from the caption and chooses its last item, "Quit".
void QuitFromSystemMenu(const QRect& mainWindow);

// A looping MP3 stream at /stream/tone.mp3 (6 s of a 440 Hz tone at 128 kbit/s) whose track title
// changes every 3 seconds ("Artist - Track N"), so that a recording ends soon; false when it could not
// be made.
inline const QString KToneStreamPath = "/stream/tone.mp3";
bool ServeToneStream(const TFixtureServer& server);
// A playlist at the path ("/pls/<id>") listing the tone stream at every bitrate a catalogue lists.
bool ServeTonePlaylist(const TFixtureServer& server, const QString& playlistPath);

// The paths the server was asked for, from the request with the index on.
QStringList RequestedPaths(const TFixtureServer& server, qsizetype from = 0);
// Waits (bounded) until the server was asked for the path, from the request with the index on.
bool WaitForRequest(const TFixtureServer& server, const QString& path, qsizetype from);
// Waits (bounded) for the first finished MP3 file below the folder; empty when none comes.
QString WaitForRecording(const QString& folder);
