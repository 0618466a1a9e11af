#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QProcess>
#include <QVariantMap>

#include "TAudioTestFixture.h"
#include "TMprisClient.h"
#include "support/TOutputLines.h"
#include "support/TPrivateSessionBus.h"

// One Notify call as the notification server received it.
struct TNotifyCall
{
    QString AppName;
    uint ReplacesId = 0;
    QString Icon;
    QString Summary;
    QString Body;
};

// A stand-in for the desktop's notification server (org.freedesktop.Notifications) that records what it
// is sent; its identifiers count up from 41.
class TNotificationServerStub : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    std::vector<TNotifyCall> Calls;

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout);
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }
    void CloseNotification(uint) {}
};

// Records the PropertiesChanged signals of the MPRIS player, decoded.
class TPropertiesChangedRecorder : public QObject
{
    Q_OBJECT
public:
    std::vector<QVariantMap> Changes;

public slots:
    void PropertiesChanged(const QString& interfaceName, const QVariantMap& changed,
                           const QStringList& invalidated);
};

// kolvena-cli play against the fixture server on a private session bus, and a client of that bus (this
// test) that owns the notification server's name.
class TDesktopBusFixture : public TAudioTestFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // kolvena-cli play with these arguments, its session bus given by busAddress (this fixture's bus when
    // empty).
    void StartCli(const QStringList& arguments, const QString& busAddress = {});
    // Waits until the program has ended (at most 30 s); its exit code.
    int FinishCli();
    // Processes events meanwhile, so that this test's bus objects answer.
    bool WaitForLine(const QString& line, std::chrono::milliseconds limit = std::chrono::seconds(20));
    const QStringList& Lines() { return FOutput.Lines(); }

    // Whether a PropertiesChanged whose changes satisfy Condition has come, waiting at most Limit while
    // the player runs.
    bool WaitForChange(const std::function<bool(const QVariantMap&)>& condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(20));

    TPrivateSessionBus FBus;
    QDBusConnection FClient{QString()};
    std::optional<TMprisClient> FMpris;
    TNotificationServerStub FNotifications;
    TPropertiesChangedRecorder FRecorder;
    QProcess FProcess;
    TOutputLines FOutput{FProcess};
};
