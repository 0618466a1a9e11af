#pragma once

#include <cstdint>
#include <optional>

#include <QByteArray>
#include <QString>

#include "platform/http/HttpResultCodes.h"
#include "platform/http/THttpRequest.h"

// Fetching a resource whole: into a file (with progress reports and cancellation) or into memory.
// Both run on the calling thread and block it until the transfer ends; every callback below runs on
// that same thread. The reply must be a success status (2xx, after redirects) and no larger than the
// caller's limit: a larger reply fails as soon as its announced length or its received bytes pass
// the limit, so neither the disk nor the memory fills.

enum class THttpFailure
{
    hfNone,
    hfAborted,    // the callback or the request's IsAborted asked to stop
    hfUnexpected, // an exception or an unusable handle
    hfConnect,    // the host or the proxy could not be resolved or reached
    hfStatus,     // the final reply had a status other than 2xx
    hfTooLarge,   // the reply announced or delivered more than the limit
    hfTimeout,    // the connect, stall or total time limit passed
    hfFile,       // the file could not be created, written or put in place
    hfTransfer,   // any other transfer failure: reply cut short, malformed, too many redirects
};

struct THttpResult
{
    HRESULT Code = E_UNEXPECTED; // S_OK, E_ABORT, E_UNEXPECTED or INET_E_DOWNLOAD_FAILURE
    THttpFailure Failure = THttpFailure::hfUnexpected;
    long Status = 0;   // the final reply's status code, 0 when none arrived
    QString ErrorText; // a description of the failure for logs; empty on success
};

// Receives the events of one file download, on the downloading thread.
class THttpDownloadCallback
{
public:
    virtual ~THttpDownloadCallback() = default;

    // Once, before connecting.
    virtual void OnDownloadStart() = 0;
    // At every progress tick of the transfer: whenever data arrives, and about once a second while
    // none does. Percent is the share received (0..100) when the reply announced its length and some
    // of it has arrived, nullopt otherwise. Returning false ends the download with E_ABORT.
    virtual bool OnDownloadProgress(std::optional<int> percent) = 0;
    // Once, after the file is in place or the download failed, with the download's result code.
    virtual void OnDownloadStop(HRESULT result) = 0;
};

// Downloads to fileName. The body is written to a temporary file beside it that replaces fileName
// only when the whole reply has arrived; on any failure or abort the partial data is removed and a
// file already at fileName is left as it was. The callback may be null.
THttpResult HttpDownloadToFile(const THttpRequest& request, const QString& fileName, std::int64_t maxBytes,
                               THttpDownloadCallback* callback);

// Fetches a small document into body (cleared first; left empty on failure).
THttpResult HttpGet(const THttpRequest& request, std::int64_t maxBytes, QByteArray& body);
