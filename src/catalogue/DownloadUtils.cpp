/*
 * Builds HTTP requests from the time limits and runs them through HttpDownloadToFile, either plain
 * with a polled abort function or with a TDownloadCallBack. The callback passes start and progress
 * events to the main thread and signals an abort through its return value. TPublication stores the
 * callback in the shared slot for the length of the download, so that another thread can call
 * Abort. AddRandomQueryParam appends a random pair to a URL's query.
 */
#include "catalogue/DownloadUtils.h"

#include <QRandomGenerator>
#include <QStringList>
#include <QUrl>

#include "platform/messages/TMainThread.h"

namespace {

THttpRequest MakeRequest(const QString& url, const TDownloadTimeouts& timeouts)
{
    THttpRequest request;
    request.URL = url;
    request.ConnectTimeout = timeouts.Connect;
    request.StallTimeout = timeouts.Stall;
    request.TotalTimeout = timeouts.Total;
    return request;
}

// Clears the published callback however the download ends.
class TPublication
{
public:
    // Storing on construction and clearing in the destructor keeps the slot filled exactly while
    // HttpDownloadToFile runs, and clears it also when that call throws.
    TPublication(TDownloadCallBackSlot& slot, std::shared_ptr<TDownloadCallBack> callback) : FSlot(slot)
    {
        FSlot.store(std::move(callback));
    }
    ~TPublication() { FSlot.store(nullptr); }
    TPublication(const TPublication&) = delete;
    TPublication& operator=(const TPublication&) = delete;

private:
    TDownloadCallBackSlot& FSlot;
};

} // namespace

TDownloadCallBack::TDownloadCallBack(TNotifyEvent onDownloadStart, TOnDownloadProgress onDownloadProgress)
    : FOnDownloadStart(std::move(onDownloadStart)), FOnDownloadProgress(std::move(onDownloadProgress))
{}

void TDownloadCallBack::OnDownloadStart()
{
    if (FOnDownloadStart)
        RunOnMainThread(FOnDownloadStart);
}

bool TDownloadCallBack::OnDownloadProgress(std::optional<int> percent)
{
    if (percent)
        ReportProgress(*percent);
    // The download learns of Abort only through this return value, which is checked on every
    // report, with or without a percent.
    return !FIsAborted;
}

void TDownloadCallBack::OnDownloadStop(HRESULT result)
{
    // A non-negative HRESULT means success, so a successful download ends with a report of 100,
    // even when the reply gave no length.
    if (result >= 0)
        ReportProgress(100);
}

void TDownloadCallBack::ReportProgress(int percent)
{
    // FLastPercent starts at -1, so the first percent, 0 included, is passed on; a repeat, such as
    // 42 followed by 42, is dropped.
    if (!FOnDownloadProgress || percent == FLastPercent)
        return;
    FLastPercent = percent;
    RunOnMainThread(
        [this, percent] { FOnDownloadProgress(*this, static_cast<std::uint8_t>(percent)); });
}

QString AddRandomQueryParam(const QString& url)
{
    QUrl parsed(url);
    QStringList pairs = parsed.query(QUrl::FullyEncoded).split(QLatin1Char('&'), Qt::SkipEmptyParts);
    // bounded gives 0 to 2147483646; for example, 255 is written as 000000FF, padded to eight
    // digits and upper-cased.
    const quint32 random = QRandomGenerator::global()->bounded(2147483647u);
    pairs.append(QStringLiteral("rnd=") +
                 QStringLiteral("%1").arg(random, 8, 16, QLatin1Char('0')).toUpper());
    parsed.setQuery(pairs.join(QLatin1Char('&')), QUrl::StrictMode);
    return parsed.toString(QUrl::FullyEncoded);
}

HRESULT DownloadFile(const QString& url, const QString& fileName, std::int64_t maxBytes,
                     const TDownloadTimeouts& timeouts, std::function<bool()> isAborted, THttpFailure* failure)
{
    THttpRequest request = MakeRequest(url, timeouts);
    request.IsAborted = std::move(isAborted);
    const THttpResult result = HttpDownloadToFile(request, fileName, maxBytes, nullptr);
    if (failure)
        *failure = result.Failure;
    return result.Code;
}

THttpResult DownloadFileWithCallback(const QString& url, const QString& fileName, std::int64_t maxBytes,
                                     TDownloadCallBackSlot& callback, TOnDownloadProgress onDownloadProgress,
                                     TNotifyEvent onDownloadStart, const TDownloadTimeouts& timeouts)
{
    try {
        auto downloadCallback =
            std::make_shared<TDownloadCallBack>(std::move(onDownloadStart), std::move(onDownloadProgress));
        const TPublication publication(callback, downloadCallback);
        return HttpDownloadToFile(MakeRequest(url, timeouts), fileName, maxBytes, downloadCallback.get());
    } catch (...) {
        return THttpResult{E_UNEXPECTED, THttpFailure::hfUnexpected, 0,
                           QStringLiteral("exception in the download")};
    }
}
