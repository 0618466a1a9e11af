/*
 * Builds a folder tree under FRoot and points HOME, the XDG variables and TMPDIR at it. FSaved
 * records each variable's earlier state so the destructor can restore it. Every path getter
 * derives from FRoot, so the paths stay fixed for the object's life.
 */
#include "support/TScopedUserEnvironment.h"

#include <QDir>
#include <QFile>

TScopedUserEnvironment::TScopedUserEnvironment()
{
    for (const char* sub : {"home", "config", "data", "cache", "runtime", "tmp", "home/Music"})
        QDir().mkpath(FRoot.path() + "/" + QString::fromLatin1(sub));
    // The runtime folder is limited to its owner, as the XDG base directory rules require for
    // XDG_RUNTIME_DIR.
    QFile::setPermissions(RuntimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Set("HOME", Home());
    Set("XDG_CONFIG_HOME", ConfigHome());
    Set("XDG_DATA_HOME", DataHome());
    Set("XDG_CACHE_HOME", CacheHome());
    Set("XDG_RUNTIME_DIR", RuntimeDir());
    Set("XDG_MUSIC_DIR", MusicDir());
    Set("TMPDIR", TempDir());
}

TScopedUserEnvironment::~TScopedUserEnvironment()
{
    // Restores in the reverse order of Set, so if a name were set twice, its earliest saved state
    // would be the one left.
    for (auto it = FSaved.rbegin(); it != FSaved.rend(); ++it) {
        // A variable that was absent before is removed again rather than set to an empty value.
        if (it->second.first)
            qputenv(it->first.constData(), it->second.second);
        else
            qunsetenv(it->first.constData());
    }
}

QString TScopedUserEnvironment::Home() const { return FRoot.path() + "/home"; }
QString TScopedUserEnvironment::ConfigHome() const { return FRoot.path() + "/config"; }
QString TScopedUserEnvironment::DataHome() const { return FRoot.path() + "/data"; }
QString TScopedUserEnvironment::CacheHome() const { return FRoot.path() + "/cache"; }
QString TScopedUserEnvironment::RuntimeDir() const { return FRoot.path() + "/runtime"; }
QString TScopedUserEnvironment::TempDir() const { return FRoot.path() + "/tmp"; }
QString TScopedUserEnvironment::MusicDir() const { return FRoot.path() + "/home/Music"; }

void TScopedUserEnvironment::Set(const char* name, const QString& value)
{
    // Saves both whether the variable existed and its value, since an empty value and an absent
    // variable differ.
    FSaved.push_back({name, {qEnvironmentVariableIsSet(name), qgetenv(name)}});
    qputenv(name, value.toLocal8Bit());
}
