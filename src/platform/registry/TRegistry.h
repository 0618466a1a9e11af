#pragma once

#include <cstdint>
#include <stdexcept>

#include <QByteArray>
#include <QString>
#include <QVariant>

// The per-user registry: keys addressed by backslash-separated paths (compared without regard to
// case), each holding named, typed values. Only HKEY_CURRENT_USER exists; opening a key under any
// other root fails. Every operation reads the hive file afresh and every change is saved at once,
// so a value written by one object, thread or process is seen by the next read anywhere.

using HKEY = std::uint32_t;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;

enum class TRegDataType
{
    rdUnknown,
    rdString,       // REG_SZ
    rdExpandString, // REG_EXPAND_SZ
    rdInteger,      // REG_DWORD
    rdBinary,       // REG_BINARY
};

// Raised when a value is missing, has another type than the one asked for, or cannot be stored.
class ERegistryException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class TRegistry
{
public:
    explicit TRegistry(HKEY rootKey = HKEY_CURRENT_USER);

    HKEY RootKey() const { return FRootKey; }
    QString CurrentPath() const { return FCurrentPath; }

    // Opens the key; with canCreate the key and its missing parents are created. False when the root
    // is not the current user's or the key does not exist and may not be created.
    bool OpenKey(const QString& key, bool canCreate);
    bool OpenKeyReadOnly(const QString& key);
    void CloseKey();
    bool KeyExists(const QString& key) const;
    // Deletes the key with its values and sub-keys.
    bool DeleteKey(const QString& key);

    // Value operations act on the open key; without one they raise.
    bool ValueExists(const QString& name) const;
    TRegDataType GetDataType(const QString& name) const;
    bool DeleteValue(const QString& name);

    std::int32_t ReadInteger(const QString& name) const;
    QString ReadString(const QString& name) const; // REG_SZ or REG_EXPAND_SZ
    QByteArray ReadBinaryData(const QString& name) const;

    void WriteInteger(const QString& name, std::int32_t value);
    void WriteString(const QString& name, const QString& value);
    void WriteExpandString(const QString& name, const QString& value);
    void WriteBinaryData(const QString& name, const QByteArray& value);

private:
    void RequireOpenKey() const;
    void WriteValue(const QString& name, TRegDataType type, const QVariant& data);

    HKEY FRootKey;
    QString FCurrentPath;
    bool FOpen = false;
    bool FReadOnly = false;
};
