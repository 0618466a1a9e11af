#pragma once

#include <map>
#include <optional>

#include <QByteArray>
#include <QString>
#include <QVariant>

#include "platform/registry/TRegistry.h"

// The hive file behind TRegistry: $XDG_CONFIG_HOME/Kolvena/registry.hive, a JSON document of keys and
// typed values. A TRegistryHive object holds the hive's lock file (flock, so threads and processes
// are serialised alike) from construction to destruction; Save replaces the file atomically.
// A hive file that cannot be parsed is moved aside as "registry.hive.damaged-<time>" and the hive
// starts empty, so a damaged file never stops the program and is kept for inspection.

struct TRegistryValue
{
    QString Name; // as first written; looked up without regard to case
    TRegDataType Type = TRegDataType::rdUnknown;
    QVariant Data; // qint32, QString or QByteArray
};

struct TRegistryKey
{
    QString Path; // as first created
    std::map<QString, TRegistryValue> Values; // by lower-cased name
};

class TRegistryHive
{
public:
    TRegistryHive(); // takes the lock and loads the file
    ~TRegistryHive();
    TRegistryHive(const TRegistryHive&) = delete;
    TRegistryHive& operator=(const TRegistryHive&) = delete;

    static QString HiveFilePath();

    TRegistryKey* FindKey(const QString& path);
    bool HasKeyOrDescendant(const QString& path) const;
    TRegistryKey& CreateKey(const QString& path); // with its missing parents
    bool DeleteKey(const QString& path);          // with its descendants
    void Save();                                  // raises ERegistryException on failure

    static QString NormalizedPath(const QString& path);

private:
    void Load();
    void MoveDamagedFileAside(const QString& reason);

    int FLockFd = -1;
    std::map<QString, TRegistryKey> FKeys; // by normalised (lower-cased) path
};
