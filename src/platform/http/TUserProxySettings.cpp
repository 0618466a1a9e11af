/*
 * Reads and writes the user's proxy under the current user's internet settings key, and turns it
 * into the address libcurl connects through. ProxyURL reads the registry afresh on each call, and
 * Read relies on ParseProxyServer to split the stored text.
 */
#include "platform/http/TUserProxySettings.h"

#include "platform/registry/TRegistry.h"

namespace {

const QString InternetSettingsKey =
    QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings");
const QString ProxyEnableValue = QStringLiteral("ProxyEnable");
const QString ProxyServerValue = QStringLiteral("ProxyServer");

} // namespace

namespace TUserProxySettings {

bool Read(TUserProxySettingsRecord& settings)
{
    try {
        // Values are gathered in a local record, so a std::exception from any registry call leaves
        // the caller's settings untouched.
        TUserProxySettingsRecord stored;
        TRegistry registry(HKEY_CURRENT_USER);
        if (registry.OpenKeyReadOnly(InternetSettingsKey)) {
            // A missing value keeps the record's default: disabled, empty address, port 0.
            if (registry.ValueExists(ProxyEnableValue))
                stored.IsEnabled = registry.ReadInteger(ProxyEnableValue) != 0;
            if (registry.ValueExists(ProxyServerValue))
                ParseProxyServer(registry.ReadString(ProxyServerValue), stored);
        }
        settings = stored;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool Write(const TUserProxySettingsRecord& settings)
{
    try {
        TRegistry registry(HKEY_CURRENT_USER);
        if (!registry.OpenKey(InternetSettingsKey, true))
            return false;
        registry.WriteInteger(ProxyEnableValue, settings.IsEnabled ? 1 : 0);
        // Without an address there is no server to name: ":port" would read back as an address.
        registry.WriteString(ProxyServerValue, settings.Address.isEmpty()
                                                   ? QString()
                                                   : settings.Address + u':' + QString::number(settings.Port));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

QString ProxyURL()
{
    TUserProxySettingsRecord settings;
    // A stored text with nothing before its port (written by hand) names no host.
    if (!Read(settings) || !settings.IsEnabled || settings.Address.isEmpty() ||
        settings.Address.startsWith(u':'))
        return {};
    return QStringLiteral("http://%1:%2").arg(settings.Address).arg(settings.Port);
}

void ParseProxyServer(const QString& text, TUserProxySettingsRecord& settings)
{
    const qsizetype colon = text.indexOf(u':');
    if (colon <= 0) {
        // Covers both no colon (-1) and a leading one: ":8080" becomes the address ":8080" with
        // port 80, which ProxyURL then rejects.
        settings.Address = text;
        settings.Port = 80;
        return;
    }
    settings.Address = text.left(colon);
    bool isNumber = false;
    // Example: "proxy:3128" gives port 3128; "proxy:abc" gives port 0.
    const int port = text.mid(colon + 1).toInt(&isNumber, 10);
    settings.Port = isNumber ? port : 0;
}

} // namespace TUserProxySettings
