/*
 * Keeps a static table of named settings and reads and writes them in one registry key of the
 * current user. The Register functions fill three lists before use. Each Get first looks the name
 * up in its list, throwing EUnexistingParam when it is absent. It then opens the key read-only for
 * that one call and falls back to the registered default. Each Set opens the key, creating it if
 * needed, for one write and ignores the table. Date-times are stored as 8 little-endian bytes.
 * RegistryKeyPath must be set before the first read or write.
 */
#include "core/TLocalRegistrySettingsUnit.h"

#include <algorithm>
#include <cstring>

#include <QtEndian>

#include "platform/registry/TRegistry.h"

QString TLocalRegistrySettings::RegistryKeyPath;
// When a name is registered twice, FindParam uses the first record.
std::vector<TNumericParamRecord> TLocalRegistrySettings::FNumericParams;
std::vector<TStringParamRecord> TLocalRegistrySettings::FStringParams;
std::vector<TDateTimeParamRecord> TLocalRegistrySettings::FDateTimeParams;

namespace {

template <typename TRecord>
const TRecord& FindParam(const std::vector<TRecord>& params, const QString& name)
{
    // A linear search that takes the first record with the name.
    auto it = std::find_if(params.begin(), params.end(), [&](const TRecord& r) { return r.ParamName == name; });
    if (it == params.end())
        throw EUnexistingParam();
    return *it;
}

// The settings key, opened (and created when missing) for one write.
class TSettingsKey
{
public:
    TSettingsKey()
    {
        // The true argument creates a missing key. A failed open throws, so no write is attempted.
        if (!FRegistry.OpenKey(TLocalRegistrySettings::RegistryKeyPath, true))
            throw ERegistryException("Cannot open the settings key");
    }
    TRegistry* operator->() { return &FRegistry; }

private:
    TRegistry FRegistry{HKEY_CURRENT_USER};
};

// The settings key, opened for one read; a key that does not exist holds no value and is not created.
class TSettingsReader
{
public:
    // FOpen is set from FRegistry, which works only because FRegistry is declared first and
    // members are built in declaration order.
    TSettingsReader() : FOpen(FRegistry.OpenKeyReadOnly(TLocalRegistrySettings::RegistryKeyPath)) {}
    // When the key could not be opened, every value counts as missing, so each Get returns its
    // default.
    bool ValueExists(const QString& name) const { return FOpen && FRegistry.ValueExists(name); }
    const TRegistry* operator->() const { return &FRegistry; }

private:
    TRegistry FRegistry{HKEY_CURRENT_USER};
    bool FOpen;
};

QByteArray DateTimeToBytes(double value)
{
    QByteArray bytes(sizeof(double), '\0');
    // Fixed little-endian order keeps the stored bytes the same on any host.
    qToLittleEndian(value, bytes.data());
    return bytes;
}

double DateTimeFromBytes(const QByteArray& bytes)
{
    // A value of any other length throws instead of returning its default.
    if (bytes.size() != sizeof(double))
        throw ERegistryException("Invalid data size for a date-time value");
    return qFromLittleEndian<double>(bytes.constData());
}

} // namespace

bool TLocalRegistrySettings::IsRegistryParamExists(const QString& name)
{
    return TSettingsReader().ValueExists(name);
}

void TLocalRegistrySettings::SetValueIfDoesntExists(const QString& name, std::int32_t value)
{
    // The existence check and the write happen on the same open key, which is created when it is
    // missing.
    TSettingsKey key;
    if (!key->ValueExists(name))
        key->WriteInteger(name, value);
}

void TLocalRegistrySettings::SetValueIfDoesntExists(const QString& name, const QString& value)
{
    TSettingsKey key;
    if (!key->ValueExists(name))
        key->WriteString(name, value);
}

void TLocalRegistrySettings::RegisterNumericParam(const QString& name, std::int32_t minValue,
                                                  std::int32_t maxValue, std::int32_t defaultValue)
{
    FNumericParams.push_back({name, minValue, maxValue, defaultValue});
}

void TLocalRegistrySettings::RegisterStringParam(const QString& name, const QString& defaultValue)
{
    FStringParams.push_back({name, defaultValue});
}

void TLocalRegistrySettings::RegisterDateTimeParam(const QString& name, double defaultValue)
{
    FDateTimeParams.push_back({name, defaultValue});
}

std::int32_t TLocalRegistrySettings::GetNumericParam(const QString& name)
{
    const TNumericParamRecord& param = FindParam(FNumericParams, name);
    const TSettingsReader key;
    // Clamps to the registered range without storing anything: with range 0 to 100, a stored 150
    // reads as 100 and a stored -5 as 0.
    const std::int32_t value = key.ValueExists(name) ? key->ReadInteger(name) : param.DefaultValue;
    if (value < param.MinValue)
        return param.MinValue;
    return value > param.MaxValue ? param.MaxValue : value;
}

void TLocalRegistrySettings::SetNumericParam(const QString& name, std::int32_t value)
{
    // The temporary key lives until the end of the statement, so the write finishes before the key
    // closes.
    TSettingsKey()->WriteInteger(name, value);
}

QString TLocalRegistrySettings::GetStringParam(const QString& name)
{
    const TStringParamRecord& param = FindParam(FStringParams, name);
    const TSettingsReader key;
    return key.ValueExists(name) ? key->ReadString(name) : param.DefaultValue;
}

void TLocalRegistrySettings::SetStringParam(const QString& name, const QString& value)
{
    TSettingsKey()->WriteString(name, value);
}

double TLocalRegistrySettings::GetDateTimeParam(const QString& name)
{
    const TDateTimeParamRecord& param = FindParam(FDateTimeParams, name);
    const TSettingsReader key;
    // A stored value of the wrong size throws rather than falling back to the default.
    return key.ValueExists(name) ? DateTimeFromBytes(key->ReadBinaryData(name)) : param.DefaultValue;
}

void TLocalRegistrySettings::SetDateTimeParam(const QString& name, double value)
{
    TSettingsKey()->WriteBinaryData(name, DateTimeToBytes(value));
}
