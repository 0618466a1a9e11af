/*
 * TRegistry remembers one open key path and a read-only flag, and performs every key and value
 * operation on a fresh TRegistryHive created for that call. Each hive object takes the lock, loads
 * the file and, when something changed, saves it before it is destroyed, so one operation never
 * interleaves with another. Value operations first require an open key; reads go through
 * RequireValue and all writes go through WriteValue.
 */
#include "platform/registry/TRegistry.h"

#include "platform/registry/TRegistryHive.h"

namespace {

// Wraps a name in double quotes for exception messages.
std::string Quoted(const QString& text)
{
    return "\"" + text.toStdString() + "\"";
}

// Looks the value up by its lower-cased name and accepts it only when its stored type is one of
// the listed types. It raises one error when the value is missing and another when its type does
// not match.
const TRegistryValue& RequireValue(TRegistryHive& hive, const QString& path, const QString& name,
                                   std::initializer_list<TRegDataType> types)
{
    const TRegistryKey* key = hive.FindKey(path);
    // When the key is absent, a value-initialised iterator fills the slot; the !key test below
    // comes first, so it is never compared.
    auto it = key ? key->Values.find(name.toLower()) : decltype(key->Values.end()){};
    if (!key || it == key->Values.end())
        throw ERegistryException("The registry value " + Quoted(name) + " does not exist");
    for (TRegDataType type : types)
        if (it->second.Type == type)
            return it->second;
    throw ERegistryException("Invalid data type for " + Quoted(name));
}

} // namespace

TRegistry::TRegistry(HKEY rootKey) : FRootKey(rootKey) {}

bool TRegistry::OpenKey(const QString& key, bool canCreate)
{
    // Closing first means a failed open leaves no key open and clears any earlier read-only state.
    CloseKey();
    if (FRootKey != HKEY_CURRENT_USER)
        return false;
    TRegistryHive hive;
    // A path that exists only as the prefix of a stored key, or the empty root path, counts as
    // existing and needs no creation.
    if (!hive.HasKeyOrDescendant(key)) {
        if (!canCreate)
            return false;
        // CreateKey also adds the missing parents, and the change is saved before the key counts
        // as open.
        hive.CreateKey(key);
        hive.Save();
    }
    FCurrentPath = key;
    FOpen = true;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const QString& key)
{
    const bool opened = OpenKey(key, false);
    // Set only on success; on failure OpenKey has already cleared the flag.
    FReadOnly = opened;
    return opened;
}

void TRegistry::CloseKey()
{
    FCurrentPath.clear();
    FOpen = false;
    FReadOnly = false;
}

bool TRegistry::KeyExists(const QString& key) const
{
    if (FRootKey != HKEY_CURRENT_USER)
        return false;
    TRegistryHive hive;
    return hive.HasKeyOrDescendant(key);
}

bool TRegistry::DeleteKey(const QString& key)
{
    // An empty path, or one made only of backslashes, normalises to empty and is refused before
    // the hive is touched.
    if (FRootKey != HKEY_CURRENT_USER || TRegistryHive::NormalizedPath(key).isEmpty())
        return false;
    TRegistryHive hive;
    if (!hive.DeleteKey(key))
        return false;
    // The file is saved only when at least one key was removed.
    hive.Save();
    return true;
}

void TRegistry::RequireOpenKey() const
{
    if (!FOpen)
        throw ERegistryException("No registry key is open");
}

bool TRegistry::ValueExists(const QString& name) const
{
    // Through GetDataType this also raises when no key is open.
    return GetDataType(name) != TRegDataType::rdUnknown;
}

TRegDataType TRegistry::GetDataType(const QString& name) const
{
    RequireOpenKey();
    TRegistryHive hive;
    // The open key may be missing from the hive when it existed only as a prefix of a deeper key
    // or was deleted since it was opened; every value then reads as unknown.
    const TRegistryKey* key = hive.FindKey(FCurrentPath);
    if (!key)
        return TRegDataType::rdUnknown;
    auto it = key->Values.find(name.toLower());
    return it == key->Values.end() ? TRegDataType::rdUnknown : it->second.Type;
}

bool TRegistry::DeleteValue(const QString& name)
{
    RequireOpenKey();
    TRegistryHive hive;
    TRegistryKey* key = hive.FindKey(FCurrentPath);
    // erase returns 0 when no value of that name exists, and then nothing is saved.
    if (!key || key->Values.erase(name.toLower()) == 0)
        return false;
    hive.Save();
    return true;
}

std::int32_t TRegistry::ReadInteger(const QString& name) const
{
    RequireOpenKey();
    TRegistryHive hive;
    return RequireValue(hive, FCurrentPath, name, {TRegDataType::rdInteger}).Data.toInt();
}

QString TRegistry::ReadString(const QString& name) const
{
    RequireOpenKey();
    TRegistryHive hive;
    return RequireValue(hive, FCurrentPath, name, {TRegDataType::rdString, TRegDataType::rdExpandString})
        .Data.toString();
}

QByteArray TRegistry::ReadBinaryData(const QString& name) const
{
    RequireOpenKey();
    TRegistryHive hive;
    return RequireValue(hive, FCurrentPath, name, {TRegDataType::rdBinary}).Data.toByteArray();
}

void TRegistry::WriteValue(const QString& name, TRegDataType type, const QVariant& data)
{
    RequireOpenKey();
    // Checked after the open-key test, so with no key open the error names the missing key.
    if (FReadOnly)
        throw ERegistryException("The registry key " + Quoted(FCurrentPath) + " is open read-only");
    TRegistryHive hive;
    // CreateKey recreates the key, with its parents, when it has vanished since OpenKey.
    TRegistryKey& key = hive.CreateKey(FCurrentPath);
    TRegistryValue& value = key.Values[name.toLower()];
    // The first spelling of a name is kept: writing "Volume" and later "VOLUME" updates one value
    // still named "Volume".
    if (value.Name.isEmpty())
        value.Name = name;
    // Type and data are both replaced, so a write may change a value's type.
    value.Type = type;
    value.Data = data;
    hive.Save();
}

void TRegistry::WriteInteger(const QString& name, std::int32_t value)
{
    WriteValue(name, TRegDataType::rdInteger, value);
}

void TRegistry::WriteString(const QString& name, const QString& value)
{
    WriteValue(name, TRegDataType::rdString, value);
}

void TRegistry::WriteExpandString(const QString& name, const QString& value)
{
    WriteValue(name, TRegDataType::rdExpandString, value);
}

void TRegistry::WriteBinaryData(const QString& name, const QByteArray& value)
{
    WriteValue(name, TRegDataType::rdBinary, value);
}
