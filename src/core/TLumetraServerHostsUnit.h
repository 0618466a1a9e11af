#pragma once

#include <QString>

// The servers the program talks to, as "host" or "host:port": compiled-in defaults that the
// environment overrides (KOLVENA_CATALOGUE_HOST, KOLVENA_STREAM_HOST, KOLVENA_UPDATE_HOST,
// KOLVENA_WEB_HOST). Read afresh on every call.
class TLumetraServerHosts
{
public:
    TLumetraServerHosts() = delete;

    static QString CatalogueHost(); // the catalogue documents
    static QString StreamHost();    // the stations' playlists
    static QString UpdateHost();    // the program's update site
    static QString WebHost();       // the program's web site (download page)
};
