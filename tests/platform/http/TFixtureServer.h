#pragma once

#include <chrono>
#include <memory>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Runs the project's fixture server (tools/fixture_server/fixture_server.py, described in its
// README.md) for one test: on 127.0.0.1 with an ephemeral port, serving the files under Root().
// The server ends by itself after maxLifetime and is stopped (SIGTERM, then killed) on destruction.
// Its error output goes to the test's error output. Use from one thread.
class TFixtureServer
{
public:
    // root: the folder to serve; empty gives a fresh temporary folder removed afterwards.
    explicit TFixtureServer(const QString& root = {},
                            std::chrono::seconds maxLifetime = std::chrono::seconds(120));
    ~TFixtureServer();
    TFixtureServer(const TFixtureServer&) = delete;
    TFixtureServer& operator=(const TFixtureServer&) = delete;

    // Serves https with this PEM certificate and key instead of http; call before Start().
    void UseTls(const QString& certificateFile, const QString& keyFile);
    // Starts the server and waits (at most 10 s) until it listens. False, with ErrorText(), when
    // it could not start.
    bool Start();
    void Stop();
    QString ErrorText() const { return FErrorText; }

    QString Root() const { return FRoot; }
    quint16 Port() const { return FPort; }
    // "127.0.0.1:port": the form taken by KOLVENA_CATALOGUE_HOST and the other host overrides.
    QString HostAndPort() const;
    // "http://127.0.0.1:port", or "https://..." with UseTls.
    QString BaseURL() const;
    // BaseURL() followed by pathAndQuery, which starts with "/".
    QString URL(const QString& pathAndQuery) const;

    // Writes a file under Root(), creating its folders ("pls/42", "streams/tone.mp3.titles.json").
    bool WriteFile(const QString& relativePath, const QByteArray& content) const;
    // Replaces the fault rules (Root()/faults.json); they apply from the next request on.
    bool SetFaultRules(const QJsonArray& rules) const;
    // The requests the server has received so far, oldest first, as the server logged them
    // (keys "target", "path", "query", "proxied", "headers" with lower-case names).
    QList<QJsonObject> Requests() const;

private:
    std::unique_ptr<QTemporaryDir> FOwnRoot;
    QString FRoot;
    QTemporaryDir FWorkFolder; // port file and request log
    std::chrono::seconds FMaxLifetime;
    QStringList FTlsArguments;
    QProcess FProcess;
    quint16 FPort = 0;
    QString FErrorText;
};
