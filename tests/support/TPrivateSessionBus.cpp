/*
 * Writes a bus configuration into the object's temporary folder, runs dbus-daemon on it, and reads
 * the bus address from the first line the daemon prints. Start must return true before Address
 * holds anything. The destructor stops the daemon if it is still running.
 */
#include "support/TPrivateSessionBus.h"

#include <QDeadlineTimer>
#include <QFile>

TPrivateSessionBus::TPrivateSessionBus() = default;

TPrivateSessionBus::~TPrivateSessionBus()
{
    if (FDaemon.state() == QProcess::NotRunning)
        return;
    FDaemon.terminate();
    // terminate asks the daemon to end; if it has not ended within 5 s it is killed, so a daemon
    // that ignores the request does not outlive the object.
    if (!FDaemon.waitForFinished(5000)) {
        FDaemon.kill();
        FDaemon.waitForFinished(5000);
    }
}

bool TPrivateSessionBus::Start()
{
    const QString config = FFolder.filePath(QStringLiteral("session.conf"));
    QFile file(config);
    // unix:dir makes the daemon create its socket inside FFolder. The default policy lets any
    // client own any name and eavesdrop.
    const QByteArray text =
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig>\n"
        "  <type>session</type>\n"
        "  <listen>unix:dir=" +
        FFolder.path().toUtf8() +
        "</listen>\n"
        "  <auth>EXTERNAL</auth>\n"
        "  <policy context=\"default\">\n"
        "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
        "    <allow eavesdrop=\"true\"/>\n"
        "    <allow own=\"*\"/>\n"
        "  </policy>\n"
        "</busconfig>\n";
    // The folder's validity is checked here, after its path was already used to build config and
    // text, because an invalid folder makes both unusable. A short write also counts as failure.
    if (!FFolder.isValid() || !file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        FErrorText = QStringLiteral("the bus configuration could not be written");
        return false;
    }
    file.close();
    // Kept aside for a failure's text (as root it always complains of limits it may not raise).
    const QString log = FFolder.filePath(QStringLiteral("daemon.log"));
    FDaemon.setStandardErrorFile(log);
    // --nofork keeps the daemon a child of this QProcess so it can be stopped and waited for.
    // --print-address=1 sends the address to standard output, the channel read below, while
    // standard error goes to the log file.
    FDaemon.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--config-file=") + config, QStringLiteral("--print-address=1"),
                   QStringLiteral("--nofork")});
    if (!FDaemon.waitForStarted(10000)) {
        FErrorText = QStringLiteral("dbus-daemon could not be started: ") + FDaemon.errorString();
        return false;
    }
    const QDeadlineTimer deadline(10000);
    // Polls in 100 ms steps until a whole line arrives, 10 s pass or the daemon exits. If no line
    // arrives, readLine gives nothing and the address stays empty.
    while (!FDaemon.canReadLine() && !deadline.hasExpired() && FDaemon.state() == QProcess::Running)
        FDaemon.waitForReadyRead(100);
    FAddress = QString::fromUtf8(FDaemon.readLine()).trimmed();
    if (FAddress.isEmpty()) {
        // The log is opened only to build the failure text; if it cannot be read, the text after
        // the colon is empty.
        QFile errors(log);
        errors.open(QIODevice::ReadOnly);
        FErrorText = QStringLiteral("dbus-daemon printed no address: ") + QString::fromUtf8(errors.readAll());
    }
    return !FAddress.isEmpty();
}
