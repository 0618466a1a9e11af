#include "TDesktopBusFixture.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QThread>

uint TNotificationServerStub::Notify(const QString& appName, uint replacesId, const QString& icon,
                                     const QString& summary, const QString& body, const QStringList&,
                                     const QVariantMap&, int)
{
    Calls.push_back({appName, replacesId, icon, summary, body});
    return 40 + static_cast<uint>(Calls.size());
}

void TPropertiesChangedRecorder::PropertiesChanged(const QString& interfaceName, const QVariantMap& changed,
                                                   const QStringList&)
{
    if (interfaceName != KPlayerInterface)
        return;
    QVariantMap decoded = changed;
    if (decoded.contains(QStringLiteral("Metadata")))
        decoded[QStringLiteral("Metadata")] = TMprisClient::AsMap(decoded.value(QStringLiteral("Metadata")));
    Changes.push_back(decoded);
}

void TDesktopBusFixture::SetUp()
{
    TAudioTestFixture::SetUp();
    ASSERT_TRUE(MakeMp3(QStringLiteral("tone.mp3"), 6));
    ASSERT_TRUE(FBus.Start()) << FBus.ErrorText().toStdString();
    FClient = QDBusConnection::connectToBus(FBus.Address(), QStringLiteral("kolvena-test-client"));
    ASSERT_TRUE(FClient.isConnected()) << FClient.lastError().message().toStdString();
    FMpris.emplace(FClient);
    ASSERT_TRUE(FClient.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &FNotifications,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(FClient.registerService(QStringLiteral("org.freedesktop.Notifications")));
    ASSERT_TRUE(FClient.connect(QString(), QStringLiteral("/org/mpris/MediaPlayer2"),
                                QStringLiteral("org.freedesktop.DBus.Properties"),
                                QStringLiteral("PropertiesChanged"), &FRecorder,
                                SLOT(PropertiesChanged(QString, QVariantMap, QStringList))));
}

void TDesktopBusFixture::TearDown()
{
    if (FProcess.state() != QProcess::NotRunning) {
        FProcess.kill();
        FProcess.waitForFinished(10000);
    }
    FMpris.reset();
    FClient.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    QDBusConnection::disconnectFromBus(QStringLiteral("kolvena-test-client"));
    TAudioTestFixture::TearDown();
}

void TDesktopBusFixture::StartCli(const QStringList& arguments, const QString& busAddress)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       busAddress.isEmpty() ? FBus.Address() : busAddress);
    FProcess.setProcessEnvironment(environment);
    FProcess.start(qEnvironmentVariable("KOLVENA_BIN_DIR") + QStringLiteral("/kolvena-cli"),
                   QStringList{QStringLiteral("play")} + arguments);
    ASSERT_TRUE(FProcess.waitForStarted());
}

int TDesktopBusFixture::FinishCli()
{
    const QDeadlineTimer deadline(30000);
    while (FProcess.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        FProcess.waitForFinished(20);
    }
    EXPECT_EQ(FProcess.state(), QProcess::NotRunning);
    return FProcess.exitCode();
}

bool TDesktopBusFixture::WaitForLine(const QString& line, std::chrono::milliseconds limit)
{
    return WaitUntil([&] { return Lines().contains(line) || FProcess.state() == QProcess::NotRunning; },
                     limit) &&
           Lines().contains(line);
}

bool TDesktopBusFixture::WaitForChange(const std::function<bool(const QVariantMap&)>& condition,
                                       std::chrono::milliseconds limit)
{
    const auto seen = [&] {
        for (const QVariantMap& change : FRecorder.Changes)
            if (condition(change))
                return true;
        return false;
    };
    // A player that has ended sends nothing more.
    WaitUntil([&] { return seen() || FProcess.state() == QProcess::NotRunning; }, limit);
    QCoreApplication::processEvents();
    return seen();
}
