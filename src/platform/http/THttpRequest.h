#pragma once

#include <chrono>
#include <functional>

#include <QByteArrayList>
#include <QString>

// How one HTTP or HTTPS request is made. Only http and https addresses are fetched, also after a
// redirect.
struct THttpRequest
{
    QString URL;
    // The User-Agent text; sent as UTF-8 with control characters removed. Empty sends none.
    QString Agent = QStringLiteral("Kolvena");
    // Time allowed to establish the connection (also through the proxy).
    std::chrono::milliseconds ConnectTimeout{std::chrono::seconds(15)};
    // The transfer fails as stalled when no byte of the body arrives for this long (waiting for
    // the reply included); checked about once a second. Zero turns the check off.
    std::chrono::milliseconds StallTimeout{std::chrono::seconds(30)};
    // Upper bound on the whole request, redirects included; zero means none (for endless streams).
    std::chrono::milliseconds TotalTimeout{std::chrono::minutes(10)};
    // Go through the user's proxy when one is enabled; false always connects directly. Proxies of
    // the process environment (http_proxy and the like) are never used.
    bool UseProxy = true;
    // Ask proxies and caches on the way for a fresh reply (Pragma and Cache-Control: no-cache).
    bool BypassCaches = false;
    long MaxRedirects = 10;
    // Further request header lines ("Name: value"), sent as they are.
    QByteArrayList Headers;
    // Asked on the performing thread about every 100 ms while the transfer runs (also while it waits
    // for a connection or a reply); true ends it at once as aborted. May be empty.
    std::function<bool()> IsAborted;
};
