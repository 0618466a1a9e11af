// The registry hive file as the program loads it at every registry access. Checks: whatever the file
// holds, loading it neither fails nor crashes; a damaged file is moved aside (the hive then starts
// empty); a hive that loaded saves, and what it saves loads to the same keys and values.

#include <filesystem>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "FuzzSupport.h"
#include "platform/registry/TRegistryHive.h"

namespace {

using TKeys = std::map<QString, std::map<QString, std::pair<TRegDataType, QVariant>>>;

// Every key of the hive (by normalised path) with its values (by lower-cased name).
TKeys KeysOf(TRegistryHive& hive, const QStringList& paths)
{
    TKeys keys;
    for (const QString& path : paths) {
        TRegistryKey* key = hive.FindKey(path);
        FUZZ_CHECK(key != nullptr);
        for (const auto& [name, value] : key->Values)
            keys[TRegistryHive::NormalizedPath(path)][name] = {value.Type, value.Data};
    }
    return keys;
}

// The key paths written in a hive file that loaded: the names in its "keys" object.
QStringList KeyPathsOfLoadedFile(const QByteArray& content)
{
    return QJsonDocument::fromJson(content).object().value("keys").toObject().keys();
}

// Removes the files the hive moved aside; how many there were. Listed without Qt's name filters, whose
// pattern compiled at every input took half of the run's time.
int RemoveFilesMovedAside(const QDir& folder)
{
    int removed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(QFile::encodeName(folder.path()).toStdString()))
        if (entry.path().filename().string().starts_with("registry.hive.damaged-"))
            removed += std::filesystem::remove(entry.path()) ? 1 : 0;
    return removed;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    PrepareFuzzUserEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = TRegistryHive::HiveFilePath();
    const QDir folder = QFileInfo(path).dir();
    QDir().mkpath(folder.path());
    WriteFuzzFile(path, FuzzInput(data, size));

    QStringList paths;
    TKeys loaded;
    {
        TRegistryHive hive;
        const bool movedAside = !QFile::exists(path);
        if (movedAside) {
            FUZZ_CHECK(RemoveFilesMovedAside(folder) == 1);
            FUZZ_CHECK(!hive.HasKeyOrDescendant(QStringLiteral("x")));
            return 0;
        }
        paths = KeyPathsOfLoadedFile(FuzzInput(data, size));
        loaded = KeysOf(hive, paths);
        hive.Save();
    }
    TRegistryHive reloaded;
    FUZZ_CHECK(QFile::exists(path)); // what was saved is not damaged
    FUZZ_CHECK(KeysOf(reloaded, paths) == loaded);
    return 0;
}
