#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

#include <QString>

// A table of typed, named settings under one registry key of the current user. Nothing is cached:
// every read and write opens the key, does one operation and closes it, so a value written anywhere
// is seen at once everywhere (also from other threads, which need no lock).
// A read of a missing value gives the default and stores nothing (the absence of a value keeps its
// meaning, such as "never updated" or "first start"); integer reads are clamped to their range but the
// stored value is left as it is. Writes neither clamp nor consult the table.

struct TNumericParamRecord
{
    QString ParamName;
    std::int32_t MinValue;
    std::int32_t MaxValue;
    std::int32_t DefaultValue;
};

struct TStringParamRecord
{
    QString ParamName;
    QString DefaultValue;
};

// Date-times are days since 30 December 1899, the fraction being the time of day.
struct TDateTimeParamRecord
{
    QString ParamName;
    double DefaultValue;
};

// Raised for a name that was never registered, before the registry is touched.
class EUnexistingParam : public std::runtime_error
{
public:
    EUnexistingParam() : std::runtime_error("Unexisting numeric param!") {}
};

class TLocalRegistrySettings
{
public:
    TLocalRegistrySettings() = delete;

    // The key path below HKEY_CURRENT_USER; empty until the program's settings set it.
    static QString RegistryKeyPath;

    static bool IsRegistryParamExists(const QString& name);
    static void SetValueIfDoesntExists(const QString& name, std::int32_t value);
    static void SetValueIfDoesntExists(const QString& name, const QString& value);

    static void RegisterNumericParam(const QString& name, std::int32_t minValue, std::int32_t maxValue,
                                     std::int32_t defaultValue);
    static void RegisterStringParam(const QString& name, const QString& defaultValue);
    static void RegisterDateTimeParam(const QString& name, double defaultValue);

    static std::int32_t GetNumericParam(const QString& name);
    static void SetNumericParam(const QString& name, std::int32_t value);
    static QString GetStringParam(const QString& name);
    static void SetStringParam(const QString& name, const QString& value);
    static double GetDateTimeParam(const QString& name);
    static void SetDateTimeParam(const QString& name, double value);

protected:
    static std::vector<TNumericParamRecord> FNumericParams;
    static std::vector<TStringParamRecord> FStringParams;
    static std::vector<TDateTimeParamRecord> FDateTimeParams;
};
