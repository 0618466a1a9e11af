/*
 * Holds the whole registry file in memory between an exclusive file lock taken at construction and
 * released at destruction. Load reads the JSON document into a map keyed by normalised path, and
 * callers edit that map through FindKey, CreateKey and DeleteKey. Save writes the whole map back
 * through QSaveFile. Types and data pass through TypeName and EncodeData on the way out, and
 * through TypeFromName and DecodeData on the way in. A file with the wrong format, the wrong
 * version or a malformed key is moved aside and the hive starts empty.
 */
#include "platform/registry/TRegistryHive.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cmath>
#include <limits>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QtDebug>

#include "platform/shell/TShellFolders.h"

namespace {

// Load must find exactly this format name and version, or it treats the file as damaged.
const QString KFormatName = QStringLiteral("kolvena-registry");
constexpr int KFormatVersion = 1;

struct TTypeName
{
    TRegDataType Type;
    const char* Name;
};
// The type names written to the file; rdUnknown has no entry.
constexpr TTypeName KTypeNames[] = {
    {TRegDataType::rdString, "sz"},
    {TRegDataType::rdExpandString, "expand_sz"},
    {TRegDataType::rdInteger, "dword"},
    {TRegDataType::rdBinary, "binary"},
};

// Returns an empty string for rdUnknown.
QString TypeName(TRegDataType type)
{
    for (const auto& entry : KTypeNames)
        if (entry.Type == type)
            return QString::fromLatin1(entry.Name);
    return {};
}

// An unrecognised name gives rdUnknown, which DecodeData rejects, so the key containing it counts
// as malformed.
TRegDataType TypeFromName(const QString& name)
{
    for (const auto& entry : KTypeNames)
        if (name == QLatin1String(entry.Name))
            return entry.Type;
    return TRegDataType::rdUnknown;
}

// Integers are stored as JSON numbers, binary data as base64 text, and both string types as plain
// strings.
QJsonValue EncodeData(const TRegistryValue& value)
{
    switch (value.Type) {
    case TRegDataType::rdInteger:
        return value.Data.toInt();
    case TRegDataType::rdBinary:
        // Base64 output is ASCII, so converting it through Latin-1 loses nothing.
        return QString::fromLatin1(value.Data.toByteArray().toBase64());
    default:
        return value.Data.toString();
    }
}

// Returns false when the JSON value does not fit the declared type.
bool DecodeData(TRegDataType type, const QJsonValue& json, QVariant& data)
{
    switch (type) {
    case TRegDataType::rdInteger: {
        // Range first: converting a double outside qint32 is undefined.
        const double number = json.toDouble(0.5);
        if (!json.isDouble() || !(number >= std::numeric_limits<qint32>::min() &&
                                  number <= std::numeric_limits<qint32>::max()) ||
            number != std::trunc(number))
            return false;
        data = static_cast<qint32>(number);
        return true;
    }
    case TRegDataType::rdBinary: {
        // Because of AbortOnBase64DecodingErrors, any invalid character makes decoded false
        // instead of producing a partial result. A non-string value decodes as empty text, so the
        // isString test is the one that rejects it.
        const auto decoded = QByteArray::fromBase64Encoding(json.toString().toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!json.isString() || !decoded)
            return false;
        data = *decoded;
        return true;
    }
    case TRegDataType::rdString:
    case TRegDataType::rdExpandString:
        if (!json.isString())
            return false;
        data = json.toString();
        return true;
    // An unknown type falls through to the final false.
    case TRegDataType::rdUnknown:
        break;
    }
    return false;
}

// Reads {"values": {name: {"type", "data"}}} into key; a single bad entry fails the whole key.
bool ParseKey(const QString& path, const QJsonObject& object, TRegistryKey& key)
{
    key.Path = path;
    const QJsonValue values = object.value("values");
    if (!values.isObject())
        return false;
    const QJsonObject valueObject = values.toObject();
    for (auto it = valueObject.begin(); it != valueObject.end(); ++it) {
        // toObject gives an empty object for a non-object, which the isObject test on the next
        // line rejects.
        const QJsonObject entry = it.value().toObject();
        TRegistryValue value{it.key(), TypeFromName(entry.value("type").toString()), {}};
        if (!it.value().isObject() || !DecodeData(value.Type, entry.value("data"), value.Data))
            return false;
        // Names that differ only in case share one lower-cased slot, so the later one replaces the
        // earlier.
        key.Values[value.Name.toLower()] = value;
    }
    return true;
}

} // namespace

TRegistryHive::TRegistryHive()
{
    const QString path = HiveFilePath();
    // The folder is created first so the lock file can be opened on the first run.
    QDir().mkpath(QFileInfo(path).path());
    // O_CLOEXEC keeps child processes from inheriting the descriptor, and with it the lock.
    FLockFd = ::open(QFile::encodeName(path + ".lock").constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (FLockFd >= 0) {
        // flock blocks until every other holder, in this process or another, has released the
        // lock; a wait interrupted by a signal is retried.
        while (::flock(FLockFd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    // Loading only after the lock is held means the map reflects the latest committed save.
    Load();
}

TRegistryHive::~TRegistryHive()
{
    // Closing the descriptor releases the flock.
    if (FLockFd >= 0)
        ::close(FLockFd); // releases the lock
}

QString TRegistryHive::HiveFilePath()
{
    return TShellFolders::GetFolder(TShellFolders::TShellFolder::sfConfig) + "/Kolvena/registry.hive";
}

QString TRegistryHive::NormalizedPath(const QString& path)
{
    // Empty segments are dropped and the result is lower-cased; for example "\Software\\Kolvena\"
    // becomes "software\kolvena".
    QStringList parts = path.split('\\', Qt::SkipEmptyParts);
    return parts.join('\\').toLower();
}

TRegistryKey* TRegistryHive::FindKey(const QString& path)
{
    auto it = FKeys.find(NormalizedPath(path));
    return it == FKeys.end() ? nullptr : &it->second;
}

bool TRegistryHive::HasKeyOrDescendant(const QString& path) const
{
    const QString normalized = NormalizedPath(path);
    // The empty path is the root, which always exists.
    if (normalized.isEmpty())
        return true;
    // Only the first key at or after the path in sorted order is checked: either an exact match,
    // or a key that starts with the path followed by a backslash.
    auto it = FKeys.lower_bound(normalized);
    return it != FKeys.end() && (it->first == normalized || it->first.startsWith(normalized + '\\'));
}

TRegistryKey& TRegistryHive::CreateKey(const QString& path)
{
    // Every prefix becomes a key; "Software\Kolvena\Player" ensures "software", "software\kolvena"
    // and "software\kolvena\player" all exist. New keys take the spelling given here, while
    // existing keys keep theirs.
    const QStringList parts = path.split('\\', Qt::SkipEmptyParts);
    TRegistryKey* key = nullptr;
    for (qsizetype i = 1; i <= parts.size(); ++i) {
        const QString partial = parts.mid(0, i).join('\\');
        auto [it, inserted] = FKeys.try_emplace(partial.toLower());
        if (inserted)
            it->second.Path = partial;
        key = &it->second;
    }
    return *key;
}

bool TRegistryHive::DeleteKey(const QString& path)
{
    const QString normalized = NormalizedPath(path);
    bool deleted = false;
    // The whole map is scanned; deleting "a\b" removes "a\b" and "a\b\c" but not "a\bc".
    for (auto it = FKeys.begin(); it != FKeys.end();) {
        if (it->first == normalized || it->first.startsWith(normalized + '\\')) {
            it = FKeys.erase(it);
            deleted = true;
        } else {
            ++it;
        }
    }
    return deleted;
}

void TRegistryHive::Load()
{
    QFile file(HiveFilePath());
    // A missing file is a hive with no keys, as on the first run.
    if (!file.exists())
        return;
    // A file that exists but cannot be opened raises an exception instead of being moved aside.
    if (!file.open(QIODevice::ReadOnly))
        throw ERegistryException("Cannot read the registry hive " + HiveFilePath().toStdString());
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    file.close();
    // object() is empty for an array document or a failed parse, so the checks that follow fail in
    // those cases too.
    const QJsonObject root = document.object();
    if (error.error != QJsonParseError::NoError || root.value("format").toString() != KFormatName ||
        root.value("version").toInt() != KFormatVersion || !root.value("keys").isObject()) {
        MoveDamagedFileAside(error.error != QJsonParseError::NoError ? error.errorString()
                                                                      : QStringLiteral("not a registry hive"));
        return;
    }
    const QJsonObject keys = root.value("keys").toObject();
    for (auto it = keys.begin(); it != keys.end(); ++it) {
        TRegistryKey key;
        // One malformed key discards every key already loaded, so the hive starts empty rather
        // than half loaded.
        if (!it.value().isObject() || !ParseKey(it.key(), it.value().toObject(), key)) {
            FKeys.clear();
            MoveDamagedFileAside(QStringLiteral("malformed key ") + it.key());
            return;
        }
        // The map key is the normalised path, while ParseKey has kept the spelling from the file
        // in Path.
        FKeys[NormalizedPath(it.key())] = std::move(key);
    }
}

void TRegistryHive::MoveDamagedFileAside(const QString& reason)
{
    const QString path = HiveFilePath();
    // The time stamp includes milliseconds to keep the names of successive damaged copies apart.
    const QString aside = path + ".damaged-" + QDateTime::currentDateTime().toString("yyyyMMdd-hhmmss-zzz");
    qWarning().noquote() << "The registry hive" << path << "is damaged (" + reason + "); it is kept as" << aside
                         << "and the settings start from their defaults.";
    // When the file cannot be renamed, it is deleted so that the next load does not meet it again.
    if (!QFile::rename(path, aside))
        QFile::remove(path);
}

void TRegistryHive::Save()
{
    QJsonObject keys;
    for (const auto& [normalized, key] : FKeys) {
        QJsonObject values;
        for (const auto& [name, value] : key.Values)
            values.insert(value.Name, QJsonObject{{"type", TypeName(value.Type)}, {"data", EncodeData(value)}});
        keys.insert(key.Path, QJsonObject{{"values", values}});
    }
    const QJsonObject root{{"format", KFormatName}, {"version", KFormatVersion}, {"keys", keys}};
    // QSaveFile writes to a temporary file and replaces the hive only on commit, so a reader sees
    // either the old file or the new one whole.
    QSaveFile file(HiveFilePath());
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(root).toJson()) < 0 || !file.commit())
        throw ERegistryException("Cannot save the registry hive " + HiveFilePath().toStdString() + ": " +
                                 file.errorString().toStdString());
}
