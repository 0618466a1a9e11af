#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <QString>

#include "platform/http/HttpResultCodes.h"
#include "platform/http/THttpDownload.h"

// Fetching a web resource into a local file: a plain download (a station's playlist) and a download
// with progress reports and cancellation (the catalogue update's documents). Both run on the calling
// thread and block it until the transfer ends; the result is S_OK, E_ABORT (the callback asked to
// stop), E_UNEXPECTED (an exception inside) or INET_E_DOWNLOAD_FAILURE (no connection, an error
// status, a time-out, a reply cut short or larger than its limit, a file that cannot be written).
// On any failure the file is left as it was.

// Size limits by kind of document: a larger reply is a failure, so a broken or hostile server
// cannot fill the disk.
constexpr std::int64_t KPlaylistMaxBytes = 64 * 1024;
constexpr std::int64_t KStationsDocumentMaxBytes = 64 * 1024 * 1024;
constexpr std::int64_t KListDocumentMaxBytes = 1024 * 1024;

// Time limits of one download.
struct TDownloadTimeouts
{
    std::chrono::milliseconds Connect{std::chrono::seconds(15)};
    // The download fails when no byte arrives for this long.
    std::chrono::milliseconds Stall{std::chrono::seconds(30)};
    std::chrono::milliseconds Total{std::chrono::minutes(10)};
};

class TDownloadCallBack;

using TNotifyEvent = std::function<void()>;
using TOnDownloadProgress = std::function<void(TDownloadCallBack& sender, std::uint8_t downloadPercent)>;

// The events of one download. Its handlers run on the main thread while the downloading thread
// waits; Abort may be called from any thread.
class TDownloadCallBack : public THttpDownloadCallback
{
public:
    // Either handler may be empty.
    TDownloadCallBack(TNotifyEvent onDownloadStart, TOnDownloadProgress onDownloadProgress);

    // The download ends with E_ABORT at its next progress report.
    void Abort() { FIsAborted = true; }

    // Called by the download on the downloading thread. The start handler runs once before
    // connecting; the progress handler runs with the share received whenever the reply announced
    // its length and the share differs from the last one reported, and with 100 after a successful
    // download. A reply without a length reports only that final 100.
    void OnDownloadStart() override;
    bool OnDownloadProgress(std::optional<int> percent) override;
    void OnDownloadStop(HRESULT result) override;

private:
    void ReportProgress(int percent);

    const TNotifyEvent FOnDownloadStart;
    const TOnDownloadProgress FOnDownloadProgress;
    std::atomic<bool> FIsAborted{false}; // written by Abort on any thread, read by the downloading thread
    int FLastPercent = -1;               // only touched by the downloading thread
};

// Where the callback of a running download is published so that another thread can abort it: the
// downloading thread stores it before the transfer and clears it afterwards; a reader that loaded it
// keeps it alive for as long as it holds it.
using TDownloadCallBackSlot = std::atomic<std::shared_ptr<TDownloadCallBack>>;

// The URL with the pair "rnd=" and eight upper-case hexadecimal digits (a random number below
// 2147483647) appended to its query ("?" when it has none, "&" otherwise), so that no cache on the way
// answers with an old copy.
QString AddRandomQueryParam(const QString& url);

// Downloads url to fileName without progress reports, through the user's proxy. isAborted, when given,
// is asked about every 100 ms on the calling thread and ends the download with E_ABORT; failure, when
// given, gets the kind of failure (hfNone on success).
HRESULT DownloadFile(const QString& url, const QString& fileName, std::int64_t maxBytes,
                     const TDownloadTimeouts& timeouts = {}, std::function<bool()> isAborted = {},
                     THttpFailure* failure = nullptr);

// Downloads url to fileName through the user's proxy with a new TDownloadCallBack made of the two
// handlers, published in callback while the download runs. The result's Code is the result code
// above; the rest says what failed.
THttpResult DownloadFileWithCallback(const QString& url, const QString& fileName, std::int64_t maxBytes,
                                 TDownloadCallBackSlot& callback, TOnDownloadProgress onDownloadProgress,
                                 TNotifyEvent onDownloadStart, const TDownloadTimeouts& timeouts = {});
