/*
 * Runs libcurl transfers whose reply goes into a sink, either a QSaveFile or a QByteArray, and
 * reduces every outcome to a THttpResult. TTransfer points the handle's write and progress
 * callbacks at its own methods and records in flags why it stopped a transfer; Classify turns
 * those flags and libcurl's result into a code and a failure kind. HttpDownloadToFile adds the
 * start and stop callbacks and commits the file only on success, while HttpGet keeps the body only
 * on success. Both turn any exception into E_UNEXPECTED.
 */
#include "platform/http/THttpDownload.h"

#include <exception>
#include <functional>
#include <limits>

#include <QSaveFile>

#include "platform/http/THttpHandle.h"

namespace {

THttpResult Failed(HRESULT code, THttpFailure failure, const QString& text, long status = 0)
{
    return THttpResult{code, failure, status, text};
}

THttpResult Unexpected(const QString& text)
{
    return Failed(E_UNEXPECTED, THttpFailure::hfUnexpected, text);
}

int PercentOf(curl_off_t received, curl_off_t total)
{
    // Received can reach or pass total, and the result is capped at 100.
    if (received >= total)
        return 100;
    // received * 100 could overflow for a huge total, so then total is divided first. Example: 50
    // of 200 bytes gives 25 either way.
    if (total <= std::numeric_limits<curl_off_t>::max() / 100)
        return static_cast<int>(received * 100 / total);
    return static_cast<int>(received / (total / 100));
}

// One transfer of a whole reply into a sink, bounded by maxBytes, with the callback's progress ticks.
class TTransfer
{
public:
    using TSink = std::function<bool(const char* data, std::size_t size)>;

    TTransfer(const THttpRequest& request, std::int64_t maxBytes, THttpDownloadCallback* callback, TSink sink)
        : FHandle(request), FMaxBytes(maxBytes), FCallback(callback), FSink(std::move(sink))
    {
        CURL* handle = FHandle.Get();
        if (!handle)
            return;
        // libcurl can refuse a reply whose announced length is too large before any body arrives;
        // OnWrite also counts bytes, for replies that announce none.
        curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &TTransfer::Write);
        // libcurl holds this pointer, so the transfer must stay where it is until Run returns.
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
        FHandle.SetProgressHandler(
            [this](curl_off_t total, curl_off_t received) { return OnProgress(total, received); });
    }

    THttpResult Run() { return Classify(FHandle.Perform()); }

private:
    // libcurl hands over count items of size bytes; returning fewer bytes than given makes it stop
    // the transfer with a write error.
    static std::size_t Write(char* data, std::size_t size, std::size_t count, void* self)
    {
        return static_cast<TTransfer*>(self)->OnWrite(data, size * count);
    }

    std::size_t OnWrite(const char* data, std::size_t size)
    {
        // Checked before counting, in unsigned arithmetic so the sum cannot overflow. Example:
        // maxBytes 1000, 900 received and a chunk of 200 gives 1100, which stops the transfer.
        if (static_cast<std::uint64_t>(FReceived) + size > static_cast<std::uint64_t>(FMaxBytes)) {
            FTooLarge = true;
            return 0;
        }
        FReceived += static_cast<std::int64_t>(size);
        return Guarded([&] { return FSink(data, size); }, FSinkFailed) ? size : 0;
    }

    bool OnProgress(curl_off_t total, curl_off_t received)
    {
        if (!FCallback)
            return true;
        std::optional<int> percent;
        // Without a known total, as when no length is announced, percent stays empty.
        if (total > 0 && received > 0)
            percent = PercentOf(received, total);
        // A callback answering false sets FAborted and stops the transfer.
        return Guarded([&] { return FCallback->OnDownloadProgress(percent); }, FAborted);
    }

    // Exceptions must not cross libcurl: they are kept and end the transfer as unexpected.
    template <typename TAction> bool Guarded(TAction action, bool& refused)
    {
        // True only when the action returns true; a false answer sets the given flag, a throw
        // keeps the exception, and both return false to libcurl.
        try {
            if (action())
                return true;
            refused = true;
        } catch (...) {
            FException = std::current_exception();
        }
        return false;
    }

    THttpResult Classify(CURLcode code) const
    {
        const long status = FHandle.ResponseCode();
        // The handle's own error text is preferred; libcurl's generic text for the code fills in
        // when it is empty.
        QString text = FHandle.ErrorText();
        if (text.isEmpty())
            text = QString::fromUtf8(curl_easy_strerror(code));
        // The flags come before libcurl's code because a refusal of ours reaches libcurl as a
        // write or callback failure; e.g. a sink that cannot write would otherwise end as
        // hfTransfer instead of hfFile. A kept exception outranks every other cause.
        if (FException)
            return Unexpected(QStringLiteral("exception in a download callback"));
        if (FAborted || FHandle.WasAborted())
            return Failed(E_ABORT, THttpFailure::hfAborted, QStringLiteral("aborted"), status);
        if (FTooLarge || code == CURLE_FILESIZE_EXCEEDED)
            return Failed(INET_E_DOWNLOAD_FAILURE, THttpFailure::hfTooLarge,
                          QStringLiteral("reply larger than %1 bytes").arg(FMaxBytes), status);
        if (FSinkFailed)
            return Failed(INET_E_DOWNLOAD_FAILURE, THttpFailure::hfFile, QStringLiteral("cannot write"),
                          status);
        switch (code) {
        case CURLE_OK:
            // A completed transfer still fails on a status outside 200 to 299, e.g. 404 gives
            // "status 404".
            if (status >= 200 && status < 300)
                return THttpResult{S_OK, THttpFailure::hfNone, status, {}};
            return Failed(INET_E_DOWNLOAD_FAILURE, THttpFailure::hfStatus,
                          QStringLiteral("status %1").arg(status), status);
        case CURLE_HTTP_RETURNED_ERROR:
            return Failed(INET_E_DOWNLOAD_FAILURE, THttpFailure::hfStatus, text, status);
        case CURLE_OPERATION_TIMEDOUT:
            return Failed(INET_E_DOWNLOAD_FAILURE, THttpFailure::hfTimeout, text, status);
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
            return Failed(INET_E_DOWNLOAD_FAILURE, THttpFailure::hfConnect, text, status);
        // Setup failures inside libcurl count as unexpected rather than as download failures.
        case CURLE_FAILED_INIT:
        case CURLE_OUT_OF_MEMORY:
            return Unexpected(text);
        default:
            return Failed(INET_E_DOWNLOAD_FAILURE, THttpFailure::hfTransfer, text, status);
        }
    }

    THttpHandle FHandle;
    const std::int64_t FMaxBytes;
    THttpDownloadCallback* const FCallback;
    const TSink FSink;
    std::int64_t FReceived = 0;
    bool FTooLarge = false;
    bool FSinkFailed = false;
    bool FAborted = false;
    std::exception_ptr FException;
};

THttpResult DownloadInto(QSaveFile& file, const THttpRequest& request, std::int64_t maxBytes,
                         THttpDownloadCallback* callback)
{
    // QSaveFile writes to a temporary file; the target file changes only on commit.
    if (!file.open(QIODevice::WriteOnly))
        return Failed(INET_E_DOWNLOAD_FAILURE, THttpFailure::hfFile, file.errorString());
    TTransfer transfer(request, maxBytes, callback, [&file](const char* data, std::size_t size) {
        // A short write makes the sink refuse, which stops the transfer as hfFile.
        return file.write(data, static_cast<qint64>(size)) == static_cast<qint64>(size);
    });
    THttpResult result = transfer.Run();
    // Only a successful transfer is committed, and a failing commit turns that success into
    // hfFile.
    if (result.Code == S_OK && !file.commit())
        return Failed(INET_E_DOWNLOAD_FAILURE, THttpFailure::hfFile, file.errorString(), result.Status);
    return result;
}

} // namespace

THttpResult HttpDownloadToFile(const THttpRequest& request, const QString& fileName, std::int64_t maxBytes,
                               THttpDownloadCallback* callback)
{
    try {
        // If OnDownloadStart throws, no transfer runs and OnDownloadStop is not called; the
        // exception becomes E_UNEXPECTED.
        if (callback)
            callback->OnDownloadStart();
        THttpResult result;
        {
            QSaveFile file(fileName); // removes its temporary file unless committed
            result = DownloadInto(file, request, maxBytes, callback);
        }
        // OnDownloadStop runs only after the file's scope has closed, so by then the target is
        // written or the temporary file is gone.
        if (callback)
            callback->OnDownloadStop(result.Code);
        return result;
    } catch (const std::exception& error) {
        return Unexpected(QString::fromUtf8(error.what()));
    } catch (...) {
        return Unexpected(QStringLiteral("unknown exception"));
    }
}

THttpResult HttpGet(const THttpRequest& request, std::int64_t maxBytes, QByteArray& body)
{
    // The body is emptied first and again on every failure, so a caller never sees part of a
    // reply.
    body.clear();
    try {
        // No callback is given, so progress never stops this transfer.
        TTransfer transfer(request, maxBytes, nullptr, [&body](const char* data, std::size_t size) {
            body.append(data, static_cast<qsizetype>(size));
            return true;
        });
        THttpResult result = transfer.Run();
        if (result.Code != S_OK)
            body.clear();
        return result;
    } catch (const std::exception& error) {
        body.clear();
        return Unexpected(QString::fromUtf8(error.what()));
    } catch (...) {
        body.clear();
        return Unexpected(QStringLiteral("unknown exception"));
    }
}
