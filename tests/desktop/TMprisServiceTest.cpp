/*
 * Runs the command-line player as a child process on the fixture's private bus and drives it
 * through TMprisClient as a desktop panel would. Each test starts the child with StartCli, waits
 * for its bus name, and waits for the "rePlaying 0" line the child prints. It then reads
 * properties with GetAll, calls methods with Call, and waits through WaitForChange for a recorded
 * change that a predicate accepts. The printed lines (Lines, WaitForLine) show what the player
 * actually did, so a test checks that a request reached playback, not only that the bus replied.
 */
#include "desktop/TMprisService.h"

#include <gtest/gtest.h>

#include <QDBusObjectPath>
#include <QDBusVariant>

#include "TDesktopBusFixture.h"

namespace {

using TMprisServiceTest = TDesktopBusFixture;

// Gives an empty string when a map has no Metadata or no title, so a predicate run on a change
// without Metadata simply doesn't match.
QString Title(const QVariantMap& properties)
{
    return properties.value(QStringLiteral("Metadata"))
        .toMap()
        .value(QStringLiteral("xesam:title"))
        .toString();
}

// Gives an empty string for a change that doesn't carry PlaybackStatus.
QString Status(const QVariantMap& properties)
{
    return properties.value(QStringLiteral("PlaybackStatus")).toString();
}

// A panel reads who the player is and what it plays, split into artist, title and station, and learns of
// every change without asking again; the volume it sets is the gauge's factor.
TEST_F(TMprisServiceTest, ServesWhatPlaysAndSignalsEveryChange)
{
    // The query gives the stream two titles at offsets 0 and 64000 and the station name "Cli FM".
    // The percent-encoding decodes "A%20-%20One" to "A - One".
    const QString stream =
        StreamURL(QStringLiteral("tone.mp3"),
                  QStringLiteral("title=0:A%20-%20One&title=64000:B%20-%20Two%20-%20Live&name=Cli%20FM"));
    // The 0.5 given on the command line must come back as the Volume property.
    StartCli({QStringLiteral("--url"), stream, QStringLiteral("--volume"), QStringLiteral("0.5")});
    ASSERT_TRUE(FMpris->WaitForPlayer());
    // With no other holder on the bus, the player takes the plain name, not an instance name.
    EXPECT_EQ(FMpris->PlayerName(), KMprisName);
    // Waiting for this line first makes the properties read below describe a stream that is
    // already playing.
    ASSERT_TRUE(WaitForLine(QStringLiteral("rePlaying 0")));

    const QVariantMap root = FMpris->GetAll(KRootInterface);
    EXPECT_EQ(root.value(QStringLiteral("Identity")).toString(), QStringLiteral("Kolvena"));
    EXPECT_EQ(root.value(QStringLiteral("DesktopEntry")).toString(), QStringLiteral("kolvena"));
    EXPECT_EQ(root.value(QStringLiteral("CanQuit")), QVariant(true));
    EXPECT_EQ(root.value(QStringLiteral("CanRaise")), QVariant(false)) << "kolvena-cli has no window";
    EXPECT_EQ(root.value(QStringLiteral("HasTrackList")), QVariant(false));
    EXPECT_TRUE(
        root.value(QStringLiteral("SupportedUriSchemes")).toStringList().contains(QStringLiteral("https")));

    const QVariantMap player = FMpris->GetAll(KPlayerInterface);
    EXPECT_EQ(Status(player), QStringLiteral("Playing"));
    EXPECT_EQ(player.value(QStringLiteral("Volume")).toDouble(), 0.5);
    for (const char* name : {"CanPlay", "CanPause", "CanControl"})
        EXPECT_EQ(player.value(QString::fromLatin1(name)), QVariant(true)) << name;
    for (const char* name : {"CanGoNext", "CanGoPrevious", "CanSeek"})
        EXPECT_EQ(player.value(QString::fromLatin1(name)), QVariant(false)) << name;
    // "A - One" becomes the artist list ["A"] and the title "One". The station name becomes the
    // album, and the stream address becomes the url.
    const QVariantMap metadata = player.value(QStringLiteral("Metadata")).toMap();
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("One"));
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:artist")).toStringList(),
              QStringList{QStringLiteral("A")});
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:album")).toString(), QStringLiteral("Cli FM"));
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:url")).toString(), stream);
    // The track id is an object path. It is kept so the test can later check that a new title
    // brings a new id.
    const QString firstTrack =
        metadata.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path();
    EXPECT_TRUE(firstTrack.startsWith(QStringLiteral("/org/kolvena/track/"))) << firstTrack.toStdString();

    // The next title reaches the panel by itself, split at its first " - ", as a new track.
    ASSERT_TRUE(WaitForChange(
        [](const QVariantMap& change) { return Title(change) == QStringLiteral("Two - Live"); }));
    // "B - Two - Live" is split only at its first separator, giving artist "B" and title "Two -
    // Live".
    const QVariantMap next = FMpris->GetAll(KPlayerInterface).value(QStringLiteral("Metadata")).toMap();
    EXPECT_EQ(next.value(QStringLiteral("xesam:artist")).toStringList(), QStringList{QStringLiteral("B")});
    EXPECT_NE(next.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(), firstTrack);

    // The volume runs up to the gauge's top factor of 4; a higher request gives the top.
    const struct
    {
        // Each case pairs a requested volume with the value the player takes: 2.5 stays 2.5, 9 is
        // clamped to 4, and -1 is clamped to 0.
        double Requested;
        double Taken;
    } volumes[] = {{2.5, 2.5}, {9.0, 4.0}, {-1.0, 0.0}};
    for (const auto& volume : volumes) {
        SCOPED_TRACE(volume.Requested);
        // Clearing the recorder here limits the key check at the end of the loop to changes caused
        // by this Set.
        FRecorder.Changes.clear();
        // The volume is written through the standard Properties.Set, with the value wrapped in a
        // QDBusVariant because the third argument's signature is v.
        const QDBusMessage reply =
            FMpris->Call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                         {KPlayerInterface, QStringLiteral("Volume"),
                          QVariant::fromValue(QDBusVariant(volume.Requested))});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        // This reads the value back right after the Set reply, before any change signal has been
        // awaited.
        EXPECT_EQ(FMpris->Get(KPlayerInterface, QStringLiteral("Volume")).toDouble(), volume.Taken);
        EXPECT_TRUE(WaitForChange([&](const QVariantMap& change) {
            return change.value(QStringLiteral("Volume")).toDouble() == volume.Taken;
        }));
        // Only what changed is sent.
        for (const QVariantMap& change : FRecorder.Changes)
            EXPECT_EQ(change.keys(), QStringList{QStringLiteral("Volume")});
    }
}

// Pause stops the live stream without ending kolvena-cli, play starts the same stream again, a stream
// address opens, an address of another kind is refused with an error, and quit ends the program cleanly.
TEST_F(TMprisServiceTest, TransportMethodsDriveThePlayer)
{
    // The two streams differ in title and station, so opening the second one shows up as a new
    // album.
    const QString stream =
        StreamURL(QStringLiteral("tone.mp3"), QStringLiteral("title=0:A%20-%20One&name=Cli%20FM"));
    const QString other =
        StreamURL(QStringLiteral("tone.mp3"), QStringLiteral("title=0:C%20-%20Three&name=Other%20FM"));
    StartCli({QStringLiteral("--url"), stream});
    ASSERT_TRUE(FMpris->WaitForPlayer());
    ASSERT_TRUE(WaitForLine(QStringLiteral("rePlaying 0")));

    // Pausing a live stream stops it: the player prints "reStopped 0", reports Stopped rather than
    // Paused, and empties Metadata.
    EXPECT_EQ(FMpris->Call(KPlayerInterface, QStringLiteral("Pause")).type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(WaitForLine(QStringLiteral("reStopped 0")));
    const QVariantMap paused = FMpris->GetAll(KPlayerInterface);
    EXPECT_EQ(Status(paused), QStringLiteral("Stopped"));
    EXPECT_TRUE(paused.value(QStringLiteral("Metadata")).toMap().isEmpty());
    EXPECT_TRUE(
        WaitForChange([](const QVariantMap& change) { return Status(change) == QStringLiteral("Stopped"); }));

    FRecorder.Changes.clear();
    // PlayPause from Stopped plays the same address again.
    FMpris->Call(KPlayerInterface, QStringLiteral("PlayPause"));
    ASSERT_TRUE(
        WaitForChange([](const QVariantMap& change) { return Title(change) == QStringLiteral("One"); }));
    // The request line for the address is printed twice, once at start-up and once for PlayPause.
    EXPECT_EQ(Lines().count(QStringLiteral("reQueryPlay pqStreamURL ") + stream), 2);
    EXPECT_EQ(Status(FMpris->GetAll(KPlayerInterface)), QStringLiteral("Playing"));

    // An ftp address, a file address and an unparsable string are each answered with InvalidArgs.
    for (const QString& refused : {QStringLiteral("ftp://127.0.0.1/x.mp3"),
                                   QStringLiteral("file:///etc/passwd"), QStringLiteral("not an address")}) {
        SCOPED_TRACE(refused.toStdString());
        const QDBusMessage reply = FMpris->Call(KPlayerInterface, QStringLiteral("OpenUri"), {refused});
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
        EXPECT_EQ(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
    }
    EXPECT_EQ(FMpris->Call(KPlayerInterface, QStringLiteral("OpenUri"), {other}).type(),
              QDBusMessage::ReplyMessage);
    ASSERT_TRUE(WaitForChange([](const QVariantMap& change) {
        return change.value(QStringLiteral("Metadata")).toMap().value(QStringLiteral("xesam:album")) ==
               QStringLiteral("Other FM");
    }));
    EXPECT_TRUE(Lines().contains(QStringLiteral("reQueryPlay pqStreamURL ") + other));

    // Without a list to walk, next and previous do nothing.
    const int linesBefore = static_cast<int>(Lines().size());
    FMpris->Call(KPlayerInterface, QStringLiteral("Next"));
    FMpris->Call(KPlayerInterface, QStringLiteral("Previous"));
    EXPECT_EQ(Lines().mid(linesBefore).filter(QStringLiteral("reQueryPlay")), QStringList());

    // Quit is answered before the child ends. FinishCli must then give 0, and the last printed
    // line must be the stop.
    EXPECT_EQ(FMpris->Call(KRootInterface, QStringLiteral("Quit")).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(FinishCli(), 0);
    EXPECT_EQ(Lines().constLast(), QStringLiteral("reStopped 0"));
    EXPECT_TRUE(FNotifications.Calls.empty()) << "notifications are off by default";
}

// While another player of ours holds the name (the window, say), kolvena-cli serves under a name of its
// own, as MPRIS asks of a second instance.
TEST_F(TMprisServiceTest, ASecondPlayerServesUnderItsInstanceName)
{
    // The test's own connection takes the main name first. WaitForPlayer skips it because this
    // connection owns it.
    ASSERT_TRUE(FClient.registerService(KMprisName));
    StartCli({QStringLiteral("--url"), StreamURL(QStringLiteral("tone.mp3"))});
    ASSERT_TRUE(FMpris->WaitForPlayer());
    // The expected name is the main name, then ".instance", then the child's process id.
    EXPECT_EQ(FMpris->PlayerName(),
              KMprisName + QStringLiteral(".instance") + QString::number(FProcess.processId()));
    EXPECT_EQ(FMpris->GetAll(KRootInterface).value(QStringLiteral("Identity")).toString(),
              QStringLiteral("Kolvena"));
    FMpris->Call(KRootInterface, QStringLiteral("Quit"));
    EXPECT_EQ(FinishCli(), 0);
}

// On a machine without a session bus the player plays as ever and says once that the desktop's controls
// are missing.
TEST_F(TMprisServiceTest, WithoutASessionBusPlaysAndSaysSoOnce)
{
    // The bus address points to a socket path that doesn't exist, so connecting fails. "--seconds
    // 1" lets the player end by itself.
    StartCli({QStringLiteral("--url"), StreamURL(QStringLiteral("tone.mp3")), QStringLiteral("--seconds"),
              QStringLiteral("1")},
             QStringLiteral("unix:path=") + FEnvironment->Root() + QStringLiteral("/no-bus"));
    EXPECT_EQ(FinishCli(), 0);
    EXPECT_TRUE(Lines().contains(QStringLiteral("rePlaying 0")));
    const QStringList errors =
        QString::fromUtf8(FProcess.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Exactly one non-empty stderr line is allowed, so the missing bus must be reported once and
    // not on every attempt.
    ASSERT_EQ(errors.size(), 1) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(errors.first().contains(QStringLiteral("no session bus"))) << errors.first().toStdString();
}

} // namespace
