/*
 * Runs the fixture server as a python3 child process and gives tests its port, URLs, served files
 * and request log. Start passes the script the root, a port file and a request log in a private
 * temporary folder, the lifetime limit and any TLS arguments. It then polls until the server
 * writes the port file and reads FPort from it. Every URL method depends on FPort, so they are
 * meaningful only after Start returns true. Tests change how the server behaves by writing files
 * under the root, such as faults.json.
 */
#include "TFixtureServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

TFixtureServer::TFixtureServer(const QString& root, std::chrono::seconds maxLifetime)
    : FRoot(root), FMaxLifetime(maxLifetime)
{
    // An empty root gets a temporary folder owned by this object, which is removed when the object
    // is destroyed.
    if (FRoot.isEmpty()) {
        FOwnRoot = std::make_unique<QTemporaryDir>();
        FRoot = FOwnRoot->path();
    }
    // Forwarded channels send the script's output straight to this process's own output, so
    // nothing has to be read from pipes.
    FProcess.setProcessChannelMode(QProcess::ForwardedChannels);
}

TFixtureServer::~TFixtureServer()
{
    Stop();
}

void TFixtureServer::UseTls(const QString& certificateFile, const QString& keyFile)
{
    FTlsArguments = {QStringLiteral("--tls-cert"), certificateFile, QStringLiteral("--tls-key"), keyFile};
}

bool TFixtureServer::Start()
{
    const QString portFile = FWorkFolder.filePath(QStringLiteral("port"));
    FProcess.start(QStringLiteral("python3"),
                   QStringList{QStringLiteral(KOLVENA_FIXTURE_SERVER_SCRIPT), QStringLiteral("--root"), FRoot,
                               QStringLiteral("--port-file"), portFile, QStringLiteral("--max-seconds"),
                               QString::number(FMaxLifetime.count()), QStringLiteral("--request-log"),
                               FWorkFolder.filePath(QStringLiteral("requests.log"))} +
                       FTlsArguments);
    if (!FProcess.waitForStarted(5000)) {
        FErrorText = QStringLiteral("cannot start python3: ") + FProcess.errorString();
        return false;
    }
    const QDeadlineTimer deadline(10000);
    // Polls in 20 ms steps. If the process exits or the 10 s deadline passes, the wait ends as a
    // failure.
    while (!QFileInfo::exists(portFile)) {
        if (FProcess.waitForFinished(20) || deadline.hasExpired()) {
            FErrorText = QStringLiteral("the fixture server did not start listening");
            Stop();
            return false;
        }
    }
    QFile file(portFile);
    if (file.open(QIODevice::ReadOnly))
        FPort = static_cast<quint16>(file.readAll().trimmed().toUInt());
    return FPort != 0;
}

void TFixtureServer::Stop()
{
    if (FProcess.state() == QProcess::NotRunning)
        return;
    // Asks the server to end first, and kills it only if it is still running after 5 s.
    FProcess.terminate();
    if (!FProcess.waitForFinished(5000)) {
        FProcess.kill();
        FProcess.waitForFinished(5000);
    }
}

QString TFixtureServer::HostAndPort() const
{
    return QStringLiteral("127.0.0.1:%1").arg(FPort);
}

QString TFixtureServer::BaseURL() const
{
    return (FTlsArguments.isEmpty() ? QStringLiteral("http://") : QStringLiteral("https://")) + HostAndPort();
}

QString TFixtureServer::URL(const QString& pathAndQuery) const
{
    return BaseURL() + pathAndQuery;
}

bool TFixtureServer::WriteFile(const QString& relativePath, const QByteArray& content) const
{
    const QString path = QDir(FRoot).filePath(relativePath);
    // Creates the file's folders first, so a nested path such as "pls/42" works under a fresh
    // root.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so the server
    // never reads a half-written file.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit();
}

bool TFixtureServer::SetFaultRules(const QJsonArray& rules) const
{
    return WriteFile(QStringLiteral("faults.json"), QJsonDocument(rules).toJson(QJsonDocument::Compact));
}

QList<QJsonObject> TFixtureServer::Requests() const
{
    QList<QJsonObject> requests;
    QFile file(FWorkFolder.filePath(QStringLiteral("requests.log")));
    if (!file.open(QIODevice::ReadOnly))
        return requests;
    // One JSON object per line. A line that does not parse is kept as an empty object rather than
    // skipped.
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.isEmpty())
            requests.append(QJsonDocument::fromJson(line).object());
    return requests;
}
