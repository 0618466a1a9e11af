// The real program under a virtual display (Xvfb) updating its catalogue and offering a newer version,
// driven and watched from outside with xdotool.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QThread>

#include "TDesktopSession.h"
#include "TFixtureServer.h"
#include "core/TLumetraRegistrySettingsUnit.h"
#include "platform/registry/TRegistry.h"
#include "support/TScopedUserEnvironment.h"

namespace {

using namespace MainWindowPlaces;

// The languages the windows are pictured in, with their window titles.
struct TLanguage
{
    int LCID;
    const char* Name;
    const char* UpdateDBTitle;
    const char* OfferTitle;
};
const TLanguage KLanguages[] = {
    {1049, "ru", "Обновление базы станций", "Обнаружена новая версия программы"},
    {1033, "en", "Updating the station list", "A new version of the program is available"},
};

// A station that only the served catalogue has.
const QString KNewStationTitle = "Zeta Polar Test FM";
const QByteArray KNewStationLine =
    "{\"id\":\"5A0001\",\"btr\":\"128\",\"cntr\":\"0001\",\"gnr\":\"0001\",\"nm\":\"Zeta Polar Test FM\"}\n";

QByteArray DemoDocument(const char* name)
{
    QFile file(qEnvironmentVariable("KOLVENA_BIN_DIR") + "/Data/demo/" + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The demo's catalogue documents and one more station; the genre list comes after a pause of a few
// seconds, so the window can be seen while it works.
bool ServeNewCatalogue(TFixtureServer& server)
{
    const QByteArray stations = DemoDocument("convert.json");
    return !stations.isEmpty() && server.WriteFile("catalogue/stations.txt", stations + KNewStationLine) &&
           server.WriteFile("catalogue/country.json", DemoDocument("country.json")) &&
           server.WriteFile("catalogue/genre.json", DemoDocument("genre.json")) &&
           server.SetFaultRules({QJsonObject{{"path", "/genre/"}, {"params", QJsonObject{{"stall", 3}}}}});
}

QString CliStations(const QString& title)
{
    return RunTool(qEnvironmentVariable("KOLVENA_BIN_DIR") + "/kolvena-cli", {"stations", "--title", title});
}

void Install(int lcid)
{
    TKolvenaOnDisplay install({"-install"});
    ASSERT_TRUE(install.WaitForExit()) << install.Log().toStdString();
    TLumetraRegistrySettings::SetActiveLCID(lcid);
}

// The main window's system menu: opens it and chooses the item by its place from the top (the first
// visible item is "Hide" or "Show").
void ChooseSystemMenuItem(const QRect& mainWindow, int place)
{
    Click(mainWindow, KSystemMenuButton);
    ASSERT_TRUE(WaitForVisibleWindows(2)) << "screenshot: " << SaveScreenshot("no-system-menu").toStdString();
    QStringList keys(place, "Down");
    keys << "Return";
    PressKeys(keys);
}

// The check mark of the update check, or "<none>".
QString UpdateCheckMark()
{
    TRegistry registry;
    if (!registry.OpenKeyReadOnly("software\\Trelwick\\") || !registry.ValueExists("59"))
        return "<none>";
    return registry.ReadString("59");
}

// The list's first station in the demo catalogue, and its playlist.
const QString KFirstStationTitle = "Nordlys Deep House";
const QString KFirstStationPlaylist = "/pls/23358";

// The tone stream with one title that never changes: a recording of it ends only when the playback
// stops.
bool ServeOneTrackStream(const TFixtureServer& server)
{
    return ServeToneStream(server) && ServeTonePlaylist(server, KFirstStationPlaylist) &&
           server.WriteFile("streams/tone.mp3.titles.json", R"([{"at": 0, "title": "Artist - Handover"}])");
}

// Double-clicks the first row until its stream is asked for: a window just mapped may miss the first
// click of a double click.
bool PlayFirstRow(const TFixtureServer& server, const QRect& mainWindow)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        Click(mainWindow, KFirstRow, 2);
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 5000) {
            if (RequestedPaths(server).contains(KToneStreamPath))
                return true;
            QThread::msleep(100);
        }
    }
    return false;
}

// The manual catalogue update from the system menu while a station plays and records: the window
// shows its work, the program saves the recording and ends, and the new instance comes up by itself on
// the new catalogue (a station only it has is listed), playing the station again.
TEST(KolvenaUpdate, AManualCatalogueUpdateRestartsIntoTheNewCatalogue)
{
    ASSERT_FALSE(VirtualDisplay().isEmpty()) << "Xvfb could not be started";
    for (const TLanguage& language : KLanguages) {
        SCOPED_TRACE(language.Name);
        TScopedUserEnvironment environment;
        TFixtureServer server;
        ASSERT_TRUE(server.Start()) << server.ErrorText().toStdString();
        ASSERT_TRUE(ServeNewCatalogue(server));
        ASSERT_TRUE(ServeOneTrackStream(server));
        Install(language.LCID);
        ASSERT_FALSE(CliStations(KNewStationTitle).contains(KNewStationTitle));

        TKolvenaOnDisplay kolvena({}, TKolvenaOnDisplay::THosts{server.HostAndPort(), {}, server.HostAndPort()});
        const QRect mainWindow = WaitForMainWindow();
        ASSERT_FALSE(mainWindow.isEmpty()) << "screenshot: " << SaveScreenshot("update-no-window").toStdString();
        ASSERT_TRUE(PlayFirstRow(server, mainWindow)) << "screenshot: " << SaveScreenshot("update-no-play").toStdString();
        Click(mainWindow, KRecordButton);
        ChooseSystemMenuItem(mainWindow, 3);
        const QRect updateWindow = WaitForWindow(QString::fromUtf8(language.UpdateDBTitle));
        ASSERT_FALSE(updateWindow.isEmpty()) << "screenshot: " << SaveScreenshot("update-window").toStdString() << "\n"
                                             << kolvena.Log().toStdString();
        EXPECT_EQ(updateWindow.size(), QSize(434, 133));
        // The genre list is held back: the window shows that step.
        ASSERT_TRUE(WaitForRequest(server, "/genre/", 0));
        QThread::msleep(500);
        SaveGalleryPicture(QString(language.Name) + "-updatedb-manual", updateWindow);

        // The old instance ends by itself; the new one comes up on the new catalogue.
        ASSERT_TRUE(kolvena.WaitForExit(30000)) << "screenshot: " << SaveScreenshot("update-no-exit").toStdString()
                                                << "\n" << kolvena.Log().toStdString();
        EXPECT_TRUE(kolvena.Log().contains("the program restarts")) << kolvena.Log().toStdString();
        EXPECT_TRUE(CliStations(KNewStationTitle).contains(KNewStationTitle));
        EXPECT_TRUE(WaitForRecording(environment.MusicDir()).contains("Handover"));
        EXPECT_TRUE(RunTool(qEnvironmentVariable("KOLVENA_BIN_DIR") + "/kolvena-cli", {"stations", "--history"})
                        .contains(KFirstStationTitle));
        const qsizetype requestsBeforeRestart = server.Requests().size();
        const QRect restarted = WaitForMainWindow();
        ASSERT_FALSE(restarted.isEmpty()) << "screenshot: " << SaveScreenshot("update-no-restart").toStdString();
        EXPECT_TRUE(WaitForRequest(server, KFirstStationPlaylist, requestsBeforeRestart))
            << RequestedPaths(server, requestsBeforeRestart).join(", ").toStdString();
        EXPECT_TRUE(WaitForWindowToClose(QString::fromUtf8(language.UpdateDBTitle)));
        QuitFromSystemMenu(restarted);
        EXPECT_TRUE(WaitForWindowToClose("^Kolvena [0-9]+\\.[0-9]+$"))
            << "screenshot: " << SaveScreenshot("update-no-quit").toStdString();
    }
}

// A catalogue never updated brings the prompt before the main window; cancelling it goes on with
// the start and changes nothing.
TEST(KolvenaUpdate, ANeverUpdatedCataloguePromptsAtTheStart)
{
    ASSERT_FALSE(VirtualDisplay().isEmpty()) << "Xvfb could not be started";
    for (const TLanguage& language : KLanguages) {
        SCOPED_TRACE(language.Name);
        TScopedUserEnvironment environment;
        Install(language.LCID);

        TKolvenaOnDisplay::THosts hosts;
        hosts.Catalogue = "127.0.0.1:1";
        hosts.CatalogueNeverUpdated = true;
        TKolvenaOnDisplay kolvena({}, hosts);
        const QRect prompt = WaitForWindow(QString::fromUtf8(language.UpdateDBTitle));
        ASSERT_FALSE(prompt.isEmpty()) << "screenshot: " << SaveScreenshot("prompt").toStdString() << "\n"
                                       << kolvena.Log().toStdString();
        EXPECT_EQ(prompt.size(), QSize(434, 153));
        QThread::msleep(300);
        SaveGalleryPicture(QString(language.Name) + "-updatedb-auto", prompt);
        EXPECT_TRUE(WaitForWindow("^Kolvena [0-9]+\\.[0-9]+$", 2000).isEmpty()) << "the main window came before the prompt was answered";

        // The cancel button sits at the bottom right.
        Click(prompt, QPoint(prompt.width() - 34, prompt.height() - 35));
        const QRect mainWindow = WaitForMainWindow();
        ASSERT_FALSE(mainWindow.isEmpty()) << "screenshot: " << SaveScreenshot("prompt-cancel").toStdString();
        EXPECT_FALSE(TLumetraRegistrySettings::IsRegistryParamExists(TLumetraRegistrySettings::LastDBUpdateDateTimeName));
        QuitFromSystemMenu(mainWindow);
        EXPECT_TRUE(kolvena.WaitForExit()) << kolvena.Log().toStdString();
    }
}

// OK on the start's prompt updates the catalogue before the main window was ever made; the program
// restarts into the new catalogue.
TEST(KolvenaUpdate, OKOnThePromptUpdatesAndRestarts)
{
    ASSERT_FALSE(VirtualDisplay().isEmpty()) << "Xvfb could not be started";
    TScopedUserEnvironment environment;
    TFixtureServer server;
    ASSERT_TRUE(server.Start()) << server.ErrorText().toStdString();
    ASSERT_TRUE(ServeNewCatalogue(server));
    Install(KLanguages[1].LCID);

    TKolvenaOnDisplay::THosts hosts;
    hosts.Catalogue = server.HostAndPort();
    hosts.CatalogueNeverUpdated = true;
    TKolvenaOnDisplay kolvena({}, hosts);
    const QRect prompt = WaitForWindow(QString::fromUtf8(KLanguages[1].UpdateDBTitle));
    ASSERT_FALSE(prompt.isEmpty()) << "screenshot: " << SaveScreenshot("prompt-ok").toStdString();
    // The OK button sits left of the cancel button.
    Click(prompt, QPoint(prompt.width() - 95, prompt.height() - 35));
    ASSERT_TRUE(kolvena.WaitForExit(30000)) << "screenshot: " << SaveScreenshot("prompt-ok-no-exit").toStdString()
                                            << "\n" << kolvena.Log().toStdString();
    EXPECT_FALSE(kolvena.Log().contains("main window created")) << kolvena.Log().toStdString();
    EXPECT_TRUE(CliStations(KNewStationTitle).contains(KNewStationTitle));
    const QRect restarted = WaitForMainWindow();
    ASSERT_FALSE(restarted.isEmpty()) << "screenshot: " << SaveScreenshot("prompt-ok-no-restart").toStdString();
    QuitFromSystemMenu(restarted);
    EXPECT_TRUE(WaitForWindowToClose("^Kolvena [0-9]+\\.[0-9]+$"));
}

// An update site offering a newer version: the offer shows over the program at its start; closing it
// marks the day, so the next start does not offer again.
TEST(KolvenaUpdate, AnUpdateSiteOfferingANewerVersionShowsTheOffer)
{
    ASSERT_FALSE(VirtualDisplay().isEmpty()) << "Xvfb could not be started";
    for (const TLanguage& language : KLanguages) {
        SCOPED_TRACE(language.Name);
        TScopedUserEnvironment environment;
        TFixtureServer server;
        ASSERT_TRUE(server.Start()) << server.ErrorText().toStdString();
        ASSERT_TRUE(server.WriteFile("updates/59.txt", "99.1.0.0\r\n\r\nFaster start\r\nA new skin\r\n"
                                                       "Recordings keep their tags\r\n"));
        Install(language.LCID);

        TKolvenaOnDisplay kolvena({}, TKolvenaOnDisplay::THosts{{}, server.HostAndPort(), {}});
        const QRect offer = WaitForWindow(QString::fromUtf8(language.OfferTitle));
        ASSERT_FALSE(offer.isEmpty()) << "screenshot: " << SaveScreenshot("offer").toStdString() << "\n"
                                      << kolvena.Log().toStdString();
        EXPECT_EQ(offer.size(), QSize(400, 370));
        QThread::msleep(300);
        SaveGalleryPicture(QString(language.Name) + "-updateoffer", offer);
        EXPECT_EQ(UpdateCheckMark(), "<none>");

        // The cancel button.
        Click(offer, QPoint(316, 336));
        EXPECT_TRUE(WaitForWindowToClose(QString::fromUtf8(language.OfferTitle)))
            << "screenshot: " << SaveScreenshot("offer-cancel").toStdString();
        QElapsedTimer timer;
        timer.start();
        while (UpdateCheckMark() == "<none>" && timer.elapsed() < 10000)
            QThread::msleep(100);
        EXPECT_NE(UpdateCheckMark(), "<none>");
        const QRect mainWindow = WaitForMainWindow();
        ASSERT_FALSE(mainWindow.isEmpty());
        QuitFromSystemMenu(mainWindow);
        EXPECT_TRUE(kolvena.WaitForExit()) << kolvena.Log().toStdString();
    }
}

} // namespace
