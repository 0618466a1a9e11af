// The real program under a virtual display (Xvfb): a person's own stations, added in the station
// editor and played from the my-stations tab.

#include <gtest/gtest.h>

#include "TDesktopSession.h"
#include "TFixtureServer.h"
#include "core/TLumetraRegistrySettingsUnit.h"
#include "localization/LumetraStartLanguage.h"
#include "support/TScopedUserEnvironment.h"

namespace {

using namespace MainWindowPlaces;

constexpr std::int32_t KEnglishLCID = 1033;

// Places in the main window: the my-stations tab (the second tab, in both languages), and the add strip
// under the list's rows (45 pixels each, from 86 pixels down).
const QPoint KMyStationsTab(125, 67);
QPoint AddStrip(int rows)
{
    return {180, 86 + rows * 45 + 10};
}

const QString KEditorTitles[] = {QStringLiteral(u"^Добавление пользовательской станции$"),
                                 QStringLiteral("^Add a station of your own$")};

// Opens the editor from the add strip under the rows and types a station into it; the editor's area,
// empty when it did not open.
QRect TypeStationIntoEditor(const QRect& window, int rows, const QString& editorTitle, const QString& title,
                            const QString& streamURL)
{
    Click(window, AddStrip(rows));
    const QRect editor = WaitForWindow(editorTitle);
    if (editor.isEmpty())
        return {};
    TypeText(title);
    PressKeys({"Tab"});
    TypeText(streamURL);
    return editor;
}

// A person opens the my-stations tab, adds a station with the address of a stream and plays it with a
// double click; the server is asked for that stream and nothing else. The next start (in English)
// resumes the station on its tab; there the person opens the editor for a second station and cancels.
TEST(KolvenaMyStations, AddAStationInTheEditorPlayItAndResumeIt)
{
    ASSERT_FALSE(VirtualDisplay().isEmpty()) << "Xvfb could not be started";
    TScopedUserEnvironment environment;
    TFixtureServer server;
    ASSERT_TRUE(server.Start()) << server.ErrorText().toStdString();
    ASSERT_TRUE(ServeToneStream(server));
    TKolvenaOnDisplay install({"-install"});
    ASSERT_TRUE(install.WaitForExit()) << install.Log().toStdString();
    // An address with a space and braces is taken as typed.
    const QString streamURL = server.URL(KToneStreamPath + "?name=my stream{1}");

    {
        TLumetraRegistrySettings::SetActiveLCID(static_cast<std::int32_t>(KRussianLCID));
        TKolvenaOnDisplay kolvena({}, server.HostAndPort());
        const QRect window = WaitForMainWindow();
        ASSERT_FALSE(window.isEmpty()) << "screenshot: " << SaveScreenshot("my-no-window").toStdString();
        Click(window, KMyStationsTab);
        const QRect editor = TypeStationIntoEditor(window, 0, KEditorTitles[0], "Tone FM", streamURL);
        ASSERT_FALSE(editor.isEmpty()) << "screenshot: " << SaveScreenshot("my-no-editor").toStdString() << "\n"
                                       << kolvena.Log().toStdString();
        SaveGalleryPicture("ru-user-station-form", editor);
        PressKeys({"Return"});
        ASSERT_TRUE(WaitForWindowToClose(KEditorTitles[0]))
            << "screenshot: " << SaveScreenshot("my-editor-stays").toStdString();

        Click(window, KFirstRow, 2);
        ASSERT_TRUE(WaitForRequest(server, KToneStreamPath, 0))
            << RequestedPaths(server).join(", ").toStdString() << "\nscreenshot: "
            << SaveScreenshot("my-play").toStdString() << "\n" << kolvena.Log().toStdString();
        EXPECT_EQ(RequestedPaths(server), QStringList({KToneStreamPath}));
        SaveGalleryPicture("ru-my-stations", window);

        QuitFromSystemMenu(window);
        ASSERT_TRUE(kolvena.WaitForExit()) << "screenshot: " << SaveScreenshot("my-quit").toStdString() << "\n"
                                           << kolvena.Log().toStdString();
    }

    TLumetraRegistrySettings::SetActiveLCID(KEnglishLCID);
    const qsizetype before = server.Requests().size();
    TKolvenaOnDisplay kolvena({}, server.HostAndPort());
    const QRect window = WaitForMainWindow();
    ASSERT_FALSE(window.isEmpty()) << "screenshot: " << SaveScreenshot("my-resume-no-window").toStdString();
    ASSERT_TRUE(WaitForRequest(server, KToneStreamPath, before))
        << "screenshot: " << SaveScreenshot("my-resume").toStdString() << "\n" << kolvena.Log().toStdString();
    // The resumed station is on the shown tab: its add strip lies under its one row.
    const QRect editor = TypeStationIntoEditor(window, 1, KEditorTitles[1], "Second", "http://radio.example/live");
    ASSERT_FALSE(editor.isEmpty()) << "screenshot: " << SaveScreenshot("my-no-second-editor").toStdString();
    SaveGalleryPicture("en-user-station-form", editor);
    PressKeys({"Escape"});
    EXPECT_TRUE(WaitForWindowToClose(KEditorTitles[1]))
        << "screenshot: " << SaveScreenshot("my-escape").toStdString();
    SaveGalleryPicture("en-my-stations", window);
    QuitFromSystemMenu(window);
    EXPECT_TRUE(kolvena.WaitForExit()) << "screenshot: " << SaveScreenshot("my-quit-en").toStdString();
}

} // namespace
