#include "core/TLumetraServerHostsUnit.h"

#include <QRegularExpression>

namespace {

// A host override is used only when it is a plain host name or address with an optional port, so
// that an environment value cannot smuggle a path, credentials or another scheme into a request.
QString HostFromEnvironment(const char* name, const char* fallback)
{
    static const QRegularExpression plainHost(R"(^(\[[0-9A-Fa-f:.]+\]|[A-Za-z0-9.-]+)(:[0-9]{1,5})?$)");
    const QString value = qEnvironmentVariable(name).trimmed();
    return plainHost.match(value).hasMatch() ? value : QString::fromLatin1(fallback);
}

} // namespace

QString TLumetraServerHosts::CatalogueHost()
{
    return HostFromEnvironment("KOLVENA_CATALOGUE_HOST", "catalogue.kolvena.net");
}

QString TLumetraServerHosts::StreamHost()
{
    return HostFromEnvironment("KOLVENA_STREAM_HOST", "streams.kolvena.net");
}

QString TLumetraServerHosts::UpdateHost()
{
    return HostFromEnvironment("KOLVENA_UPDATE_HOST", "update.kolvena.net");
}

QString TLumetraServerHosts::WebHost()
{
    return HostFromEnvironment("KOLVENA_WEB_HOST", "www.kolvena.net");
}
