#pragma once

#include <cstdint>

#include <QString>

// The current user's proxy, kept in the registry under the user's internet settings key
// ("ProxyEnable" as a DWORD and "ProxyServer" as "address:port"). Every request of the program
// except the update check goes through it when it is enabled. Nothing is cached: each request reads
// the registry afresh, so a change applies to the next connection.
struct TUserProxySettingsRecord
{
    QString Address;
    std::int32_t Port = 0;
    bool IsEnabled = false;
};

namespace TUserProxySettings {

// Reads the stored settings. A user who never set a proxy gets a disabled, empty record. False when
// the registry cannot be read or a value has the wrong type; the record is then unchanged.
bool Read(TUserProxySettingsRecord& settings);

// Stores the enabled flag and "address:port" (an empty text when the address is empty). False when
// the registry cannot be written.
bool Write(const TUserProxySettingsRecord& settings);

// The proxy address to connect through ("http://address:port"), or an empty string when no proxy is
// enabled, it names no host (empty, or ":port") or the settings cannot be read.
QString ProxyURL();

// Splits a stored proxy text: the part before the first ":" is the address and the rest, read as a
// decimal number, the port (0 when it is not a number); a text without ":", or with nothing before
// it, is the address as a whole with port 80.
void ParseProxyServer(const QString& text, TUserProxySettingsRecord& settings);

} // namespace TUserProxySettings
