// The real program on a desktop's session bus, driven by a media controller as a panel applet drives it.

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QThread>

#include "TDesktopSession.h"
#include "TFixtureServer.h"
#include "TMprisClient.h"
#include "support/TPrivateSessionBus.h"
#include "support/TScopedUserEnvironment.h"

namespace {

// The first station of the list that "-install" puts in place, by its playlist's path.
const QString KFirstStationPlaylist = QStringLiteral("/pls/23358");

// Asks the player until Condition holds for its properties (at most 20 s).
bool WaitForPlayerState(TMprisClient& mpris, const std::function<bool(const QVariantMap&)>& condition)
{
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        if (condition(mpris.GetAll(KPlayerInterface)))
            return true;
        QThread::msleep(100);
    }
    return false;
}

// The controller finds the program on the session bus, plays the list's next station (the first, as
// nothing played yet), shows its track, stops it with pause, starts it again with play and ends the
// program with quit.
TEST(KolvenaMediaControls, AMediaControllerDrivesTheProgram)
{
    ASSERT_FALSE(VirtualDisplay().isEmpty()) << "Xvfb could not be started";
    TScopedUserEnvironment environment;
    TPrivateSessionBus bus;
    ASSERT_TRUE(bus.Start()) << bus.ErrorText().toStdString();
    // The program inherits this process's environment.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().toUtf8());
    TFixtureServer server;
    ASSERT_TRUE(server.Start()) << server.ErrorText().toStdString();
    ASSERT_TRUE(ServeToneStream(server));
    ASSERT_TRUE(ServeTonePlaylist(server, KFirstStationPlaylist));
    TKolvenaOnDisplay install({"-install"});
    ASSERT_TRUE(install.WaitForExit()) << install.Log().toStdString();
    TKolvenaOnDisplay kolvena({}, server.HostAndPort());
    ASSERT_FALSE(WaitForMainWindow().isEmpty())
        << "screenshot: " << SaveScreenshot("media-no-window").toStdString();

    QDBusConnection client = QDBusConnection::connectToBus(bus.Address(), QStringLiteral("media-controller"));
    ASSERT_TRUE(client.isConnected());
    TMprisClient mpris(client);
    ASSERT_TRUE(mpris.WaitForPlayer()) << kolvena.Log().toStdString();
    EXPECT_EQ(mpris.PlayerName(), KMprisName);
    EXPECT_EQ(mpris.Get(KRootInterface, QStringLiteral("CanRaise")), QVariant(true));
    const QVariantMap idle = mpris.GetAll(KPlayerInterface);
    EXPECT_EQ(idle.value(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
    EXPECT_EQ(idle.value(QStringLiteral("CanGoNext")), QVariant(true));

    mpris.Call(KPlayerInterface, QStringLiteral("Next"));
    EXPECT_TRUE(WaitForRequest(server, KFirstStationPlaylist, 0));
    const auto playsATrack = [](const QVariantMap& player) {
        const QVariantMap metadata = player.value(QStringLiteral("Metadata")).toMap();
        return player.value(QStringLiteral("PlaybackStatus")) == QStringLiteral("Playing") &&
               metadata.value(QStringLiteral("xesam:artist")).toStringList() ==
                   QStringList{QStringLiteral("Artist")} &&
               metadata.value(QStringLiteral("xesam:title")).toString().startsWith(QStringLiteral("Track "));
    };
    EXPECT_TRUE(WaitForPlayerState(mpris, playsATrack))
        << "screenshot: " << SaveScreenshot("media-next").toStdString() << "\n"
        << kolvena.Log().toStdString();

    mpris.Call(KPlayerInterface, QStringLiteral("Pause"));
    EXPECT_TRUE(WaitForPlayerState(mpris, [](const QVariantMap& player) {
        return player.value(QStringLiteral("PlaybackStatus")) == QStringLiteral("Stopped");
    }));
    const qsizetype requestsBefore = server.Requests().size();
    mpris.Call(KPlayerInterface, QStringLiteral("Play"));
    EXPECT_TRUE(WaitForRequest(server, KFirstStationPlaylist, requestsBefore)) << "the same station again";
    EXPECT_TRUE(WaitForPlayerState(mpris, playsATrack));

    mpris.Call(KRootInterface, QStringLiteral("Quit"));
    EXPECT_TRUE(kolvena.WaitForExit()) << kolvena.Log().toStdString();
    QDBusConnection::disconnectFromBus(QStringLiteral("media-controller"));
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

} // namespace
