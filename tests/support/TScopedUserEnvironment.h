#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <utility>
#include <vector>

// Gives the current process a fresh, empty user environment: HOME, the XDG folders and TMPDIR all
// point into one temporary folder, removed (and the old variables restored) on destruction.
class TScopedUserEnvironment
{
public:
    TScopedUserEnvironment();
    ~TScopedUserEnvironment();
    TScopedUserEnvironment(const TScopedUserEnvironment&) = delete;
    TScopedUserEnvironment& operator=(const TScopedUserEnvironment&) = delete;

    QString Root() const { return FRoot.path(); }
    QString Home() const;
    QString ConfigHome() const;
    QString DataHome() const;
    QString CacheHome() const;
    QString RuntimeDir() const;
    QString TempDir() const;
    QString MusicDir() const;

private:
    void Set(const char* name, const QString& value);

    QTemporaryDir FRoot;
    std::vector<std::pair<QByteArray, std::pair<bool, QByteArray>>> FSaved;
};
