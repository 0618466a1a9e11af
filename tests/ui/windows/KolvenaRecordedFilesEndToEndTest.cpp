// The MP3 tab of the real program under a virtual display (Xvfb), driven from outside with xdotool: a
// stretch of a station's stream is recorded, found first in the MP3 tab, played and sought.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include "TDesktopSession.h"
#include "TFixtureServer.h"
#include "catalogue/TLumetraDBValueConverterUnit.h"
#include "core/TLumetraRegistrySettingsUnit.h"
#include "support/TCaseName.h"
#include "support/TScopedUserEnvironment.h"

namespace {

using namespace MainWindowPlaces;

// Places in the main window besides the shared ones: the record-mode button right of the record
// button, the MP3 tab (the last tab, at the tab row's right), and the position bar of the first row,
// near its right end (the bar lies under the row's title, where the saved time is shown otherwise).
const QPoint KRecordModeButton(123, 39);
const QPoint KMP3Tab(340, 67);
const QPoint KFirstRowTrackBarEnd(250, 118);

// The first station of the demo catalogue that "-install" puts in place.
constexpr int KStationID = 23358;
const QString KStationPlaylist = QStringLiteral("/pls/%1").arg(KStationID);

struct TLanguageCase
{
    const char* Name; // the gallery pictures' prefix
    int LocaleID;
    const char* Locale;
};

void PrintTo(const TLanguageCase& language, std::ostream* out)
{
    *out << language.Name;
}

class KolvenaRecordedFiles : public ::testing::TestWithParam<TLanguageCase>
{
};

// Waits (bounded) for a finished MP3 file below the folder other than the known ones; empty when none comes.
QString WaitForNewRecording(const QString& folder, const QStringList& known)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30000) {
        QDirIterator files(folder, {"*.mp3"}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            if (!known.contains(file))
                return file;
        }
        QThread::msleep(100);
    }
    return {};
}

// Waits (bounded) until the program's log holds a line that matches; the first match, or empty.
QString WaitForLogLine(TKolvenaOnDisplay& kolvena, const QRegularExpression& line, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        const QRegularExpressionMatch match = line.match(kolvena.Log());
        if (match.hasMatch())
            return match.captured(0);
        // The program's output is read from its pipe by the event loop.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(50);
    }
    return {};
}

// The length of an audio file in seconds as ffprobe reads it; 0 when it cannot.
double Seconds(const QString& path)
{
    return RunTool("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path})
        .toDouble();
}

// An earlier recording, Seconds of a tone, saved DaysAgo days ago at the path; false on failure.
bool PlaceEarlierRecording(const QString& path, double seconds, int daysAgo)
{
    QDir().mkpath(QFileInfo(path).path());
    RunTool("ffmpeg", {"-y", "-loglevel", "error", "-f", "lavfi", "-i",
                       QStringLiteral("sine=frequency=330:duration=%1").arg(seconds), "-c:a", "libmp3lame",
                       "-b:a", "128k", path});
    QFile file(path);
    return file.size() > 0 && file.open(QIODevice::Append) &&
           file.setFileTime(QDateTime::currentDateTime().addDays(-daysAgo),
                            QFileDevice::FileModificationTime);
}

// A person records a stretch of a station, opens the MP3 tab, finds the recording as its first row,
// above the earlier ones, plays it with a double click and clicks near the end of its position bar:
// playback jumps there, and the file ends soon after and the next one plays.
TEST_P(KolvenaRecordedFiles, RecordFindPlayAndSeek)
{
    ASSERT_FALSE(VirtualDisplay().isEmpty()) << "Xvfb could not be started";
    TScopedUserEnvironment environment;
    TFixtureServer server;
    ASSERT_TRUE(server.Start()) << server.ErrorText().toStdString();
    ASSERT_TRUE(ServeToneStream(server));
    ASSERT_TRUE(ServeTonePlaylist(server, KStationPlaylist));
    TKolvenaOnDisplay install({"-install"});
    ASSERT_TRUE(install.WaitForExit()) << install.Log().toStdString();
    TLumetraRegistrySettings::SetActiveLCID(GetParam().LocaleID);
    // The station that played when the program last ended plays again at its start.
    TLumetraRegistrySettings::SetAutoPlayOnStartUpData(TLumetraDBValueConverter::EncodeID(KStationID));
    // The program's music folder when the setting is not there.
    const QString music = environment.MusicDir() + "/Kolvena/";
    const QStringList earlier = {music + "Nordlicht Ensemble/Nordlicht Ensemble - Morning Glow.mp3",
                                 music + "Aurora Quartet - Night Train.mp3"};
    ASSERT_TRUE(PlaceEarlierRecording(earlier[0], 185, 1));
    ASSERT_TRUE(PlaceEarlierRecording(earlier[1], 242, 3));

    // Dates and times in the person's formats.
    qputenv("LANG", GetParam().Locale);
    TKolvenaOnDisplay kolvena({}, server.HostAndPort());
    const QRect window = WaitForMainWindow();
    ASSERT_FALSE(window.isEmpty()) << "screenshot: " << SaveScreenshot("mp3-no-window").toStdString();

    // The station plays from the start; the record-mode menu's last item records the stream from now until
    // the record button is pressed again.
    ASSERT_TRUE(WaitForRequest(server, KToneStreamPath, 0))
        << "screenshot: " << SaveScreenshot("mp3-play-station").toStdString() << "\n"
        << kolvena.Log().toStdString();
    Click(window, KRecordModeButton);
    ASSERT_TRUE(WaitForVisibleWindows(2)) << "screenshot: " << SaveScreenshot("mp3-mode-menu").toStdString();
    PressKeys({"Up", "Return"});
    Click(window, KRecordButton);
    QThread::sleep(12); // the recording's length
    Click(window, KRecordButton);
    const QString recording = WaitForNewRecording(music, earlier);
    ASSERT_FALSE(recording.isEmpty()) << "screenshot: " << SaveScreenshot("mp3-record").toStdString() << "\n"
                                      << kolvena.Log().toStdString();
    const double length = Seconds(recording);
    ASSERT_GE(length, 8) << recording.toStdString();

    // The recording is the MP3 tab's first row; a double click plays it (and stops the station).
    Click(window, KMP3Tab);
    Click(window, KFirstRow, 2);
    ASSERT_FALSE(
        WaitForLogLine(kolvena, QRegularExpression("fePlaying " + QRegularExpression::escape(recording)))
            .isEmpty())
        << "screenshot: " << SaveScreenshot("mp3-play-file").toStdString() << "\n"
        << kolvena.Log().toStdString();
    QThread::sleep(2); // the elapsed time and the bar move on
    SaveGalleryPicture(QStringLiteral("%1-mp3").arg(GetParam().Name), window);

    // Near the bar's end: the position goes there and the file ends well before its length.
    Click(window, KFirstRowTrackBarEnd);
    const QString seek = WaitForLogLine(kolvena, QRegularExpression("position (\\d+) s in "), 10000);
    ASSERT_FALSE(seek.isEmpty()) << "screenshot: " << SaveScreenshot("mp3-seek").toStdString() << "\n"
                                 << kolvena.Log().toStdString();
    const int position = QRegularExpression("(\\d+)").match(seek).captured(1).toInt();
    EXPECT_GE(position, static_cast<int>(length) - 4) << seek.toStdString();
    EXPECT_FALSE(WaitForLogLine(kolvena, QRegularExpression("feFinished"), 10000).isEmpty())
        << "screenshot: " << SaveScreenshot("mp3-finish").toStdString() << "\n"
        << kolvena.Log().toStdString();
    // The next file of the list follows.
    EXPECT_FALSE(
        WaitForLogLine(kolvena, QRegularExpression("fePlaying .*Morning Glow\\.mp3"), 10000).isEmpty())
        << kolvena.Log().toStdString();
    QuitFromSystemMenu(window);
    EXPECT_TRUE(kolvena.WaitForExit()) << kolvena.Log().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, KolvenaRecordedFiles,
                         ::testing::Values(TLanguageCase{"ru", 1049, "ru_RU.UTF-8"},
                                           TLanguageCase{"en", 1033, "en_GB.UTF-8"}),
                         TCaseName());

} // namespace
