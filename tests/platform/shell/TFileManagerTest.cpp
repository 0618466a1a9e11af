#include "platform/shell/TFileManager.h"

#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QProcess>

namespace {

// A file manager's ShowItems on the test's bus: it keeps what it was asked.
class TStubFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList Uris;
    QString StartupId;
    int Calls = 0;

public slots:
    void ShowItems(const QStringList& uris, const QString& startupId)
    {
        Uris = uris;
        StartupId = startupId;
        ++Calls;
    }
};

// A private session bus for this process, started once: the program's calls go to the process's
// session bus, which Qt connects to at its first use, from DBUS_SESSION_BUS_ADDRESS.
class TPrivateSessionBus
{
public:
    TPrivateSessionBus()
    {
        FDaemon.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        if (!FDaemon.waitForStarted(5000) || !FDaemon.waitForReadyRead(10000))
            return;
        FAddress = QString::fromUtf8(FDaemon.readLine()).trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", FAddress.toUtf8());
    }

    ~TPrivateSessionBus()
    {
        FDaemon.terminate();
        if (!FDaemon.waitForFinished(5000))
            FDaemon.kill();
    }

    const QString& Address() const { return FAddress; }

private:
    QProcess FDaemon;
    QString FAddress;
};

TPrivateSessionBus& Bus()
{
    static TPrivateSessionBus bus;
    return bus;
}

// Asks for the file to be shown and waits (bounded) for the answer; nothing when none came.
std::optional<bool> Show(const QString& path)
{
    QObject context;
    std::optional<bool> shown;
    ShowItemInFileManager(path, &context, [&shown](bool result) { shown = result; });
    const QDeadlineTimer deadline(20000);
    while (!shown && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return shown;
}

class TFileManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE(Bus().Address().isEmpty()) << "dbus-daemon could not be started"; }
};

// The file manager gets the file's URI (with its special characters escaped) and an empty start-up id.
TEST_F(TFileManagerTest, FileManagerOnTheBusIsAskedToShowTheFile)
{
    QDBusConnection stubBus = QDBusConnection::connectToBus(Bus().Address(), QStringLiteral("stub"));
    TStubFileManager stub;
    ASSERT_TRUE(stubBus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &stub,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(stubBus.registerService(QStringLiteral("org.freedesktop.FileManager1")));

    EXPECT_EQ(Show(QStringLiteral("/music/Artist - Title #1 %.mp3")), std::optional<bool>(true));
    EXPECT_EQ(stub.Calls, 1);
    EXPECT_EQ(stub.Uris, QStringList{QStringLiteral("file:///music/Artist - Title %231 %25.mp3")});
    EXPECT_EQ(stub.StartupId, QString());

    stubBus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("stub"));
}

// Without a file manager on the bus the answer is false, so that the caller opens the folder itself.
TEST_F(TFileManagerTest, NoFileManagerOnTheBusAnswersFalse)
{
    ASSERT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(
        QStringLiteral("org.freedesktop.FileManager1")));
    EXPECT_EQ(Show(QStringLiteral("/music/a.mp3")), std::optional<bool>(false));
}

} // namespace

#include "TFileManagerTest.moc"
