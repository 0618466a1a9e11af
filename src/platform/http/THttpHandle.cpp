/*
 * Builds and runs one libcurl transfer per THttpHandle. The constructor turns a THttpRequest into
 * easy-handle options and keeps the first option failure in FSetupResult. Perform either returns
 * that failure or drives the transfer through a private multi handle, asking IsAborted between
 * short waits. libcurl calls Progress at each tick, which checks the stall clock before passing
 * the tick on to the owner's handler.
 */
#include "platform/http/THttpHandle.h"

#include <cstdio>
#include <mutex>

#include <QUrl>

#include "platform/http/TUserProxySettings.h"

namespace {

void EnsureGlobalInit()
{
    static std::once_flag once;
    // curl_global_init is not thread-safe; call_once runs it exactly once, even when the first
    // handles are made on several threads at the same moment.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Header injection guard: an agent text from a playlist must not add lines of its own.
QByteArray CleanAgent(const QString& agent)
{
    QByteArray text = agent.toUtf8();
    // Drops bytes below 0x20 and DEL; the UTF-8 bytes of letters beyond ASCII are 0x80 or above
    // and stay. Example: "A\r\nX: y" becomes "AX: y", a single header line.
    text.removeIf([](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
    return text;
}

// The address as the wire takes it: characters a URL may not hold as they stand (spaces, braces, letters
// beyond ASCII), which a person may type, are percent-encoded; escapes already in it are kept.
QByteArray WireURL(const QString& url)
{
    const QUrl parsed(url, QUrl::TolerantMode);
    // An address QUrl cannot parse goes out as typed, leaving the judgement to libcurl.
    return parsed.isValid() ? parsed.toEncoded() : url.toUtf8();
}

// How often a running transfer looks at its request's IsAborted.
constexpr int KPollMilliseconds = 100;

} // namespace

THttpHandle::THttpHandle(const THttpRequest& request)
    : FStallTimeout(request.StallTimeout), FIsAborted(request.IsAborted)
{
    EnsureGlobalInit();
    FHandle = curl_easy_init();
    if (!FHandle) {
        FSetupResult = CURLE_FAILED_INIT;
        return;
    }
    SetOption(CURLOPT_ERRORBUFFER, FErrorBuffer);
    SetOption(CURLOPT_NOSIGNAL, 1L);
    // libcurl copies string options, so the temporary byte array may go once the call returns.
    SetOption(CURLOPT_URL, WireURL(request.URL).constData());
    SetOption(CURLOPT_PROTOCOLS_STR, "http,https");
    SetOption(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    SetOption(CURLOPT_FOLLOWLOCATION, 1L);
    SetOption(CURLOPT_MAXREDIRS, request.MaxRedirects);
    SetOption(CURLOPT_FAILONERROR, 1L);
    SetOption(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.ConnectTimeout.count()));
    SetOption(CURLOPT_TIMEOUT_MS, static_cast<long>(request.TotalTimeout.count()));
    SetOption(CURLOPT_NOPROGRESS, 0L);
    SetOption(CURLOPT_XFERINFOFUNCTION, &THttpHandle::Progress);
    SetOption(CURLOPT_XFERINFODATA, this);
    const QByteArray agent = CleanAgent(request.Agent);
    if (!agent.isEmpty())
        SetOption(CURLOPT_USERAGENT, agent.constData());
    // Unlike strings, slist options are not copied: both lists stay in members until the
    // destructor frees them.
    FStatusAliases = curl_slist_append(nullptr, "ICY 200 OK");
    SetOption(CURLOPT_HTTP200ALIASES, FStatusAliases);
    if (request.BypassCaches) {
        FHeaders = curl_slist_append(FHeaders, "Pragma: no-cache");
        FHeaders = curl_slist_append(FHeaders, "Cache-Control: no-cache");
    }
    for (const QByteArray& header : request.Headers)
        FHeaders = curl_slist_append(FHeaders, header.constData());
    if (FHeaders)
        SetOption(CURLOPT_HTTPHEADER, FHeaders);
    ApplyProxy(request.UseProxy);
}

THttpHandle::~THttpHandle()
{
    if (FHandle)
        curl_easy_cleanup(FHandle);
    curl_slist_free_all(FHeaders);
    curl_slist_free_all(FStatusAliases);
}

CURLcode THttpHandle::Perform()
{
    if (FSetupResult != CURLE_OK)
        return FSetupResult;
    // Resets the per-transfer state so a handle can be performed again and the stall clock starts
    // now, not when the handle was made.
    FErrorBuffer[0] = '\0';
    FLastData = std::chrono::steady_clock::now();
    FLastReceived = 0;
    FStalled = false;
    FAborted = false;
    const CURLcode result = RunTransfer();
    // A stall is reported by OnProgress returning false, which libcurl cannot tell apart from any
    // other callback abort; FStalled tells them apart.
    if (FStalled && result == CURLE_ABORTED_BY_CALLBACK) {
        std::snprintf(FErrorBuffer, sizeof FErrorBuffer, "No data received for %lld ms",
                      static_cast<long long>(FStallTimeout.count()));
        return CURLE_OPERATION_TIMEDOUT;
    }
    return result;
}

// The multi interface lets the transfer look at IsAborted between short waits, whatever the
// connection does meanwhile.
CURLcode THttpHandle::RunTransfer()
{
    CURLM* multi = curl_multi_init();
    if (!multi)
        return CURLE_OUT_OF_MEMORY;
    CURLcode result = CURLE_OK;
    if (curl_multi_add_handle(multi, FHandle) != CURLM_OK) {
        curl_multi_cleanup(multi);
        return CURLE_FAILED_INIT;
    }
    while (true) {
        // Checked before every step, so an abort is seen within about one poll interval, even
        // while the connection hangs.
        if (FIsAborted && FIsAborted()) {
            FAborted = true;
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_OUT_OF_MEMORY;
            break;
        }
        if (running == 0) {
            int left = 0;
            while (const CURLMsg* message = curl_multi_info_read(multi, &left)) {
                if (message->msg == CURLMSG_DONE)
                    result = message->data.result;
            }
            break;
        }
        curl_multi_poll(multi, nullptr, 0, KPollMilliseconds, nullptr);
    }
    // Detaching before cleanup leaves the easy handle whole for the destructor and for another
    // Perform.
    curl_multi_remove_handle(multi, FHandle);
    curl_multi_cleanup(multi);
    return result;
}

QString THttpHandle::ErrorText() const
{
    return QString::fromUtf8(FErrorBuffer);
}

long THttpHandle::ResponseCode() const
{
    long code = 0;
    if (FHandle)
        curl_easy_getinfo(FHandle, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

template <typename T> void THttpHandle::SetOption(CURLoption option, T value)
{
    const CURLcode result = curl_easy_setopt(FHandle, option, value);
    // Only the first failing option is kept; later options are still set, and Perform returns that
    // first failure.
    if (result != CURLE_OK && FSetupResult == CURLE_OK)
        FSetupResult = result;
}

int THttpHandle::Progress(void* self, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t)
{
    // libcurl continues on 0 and aborts with CURLE_ABORTED_BY_CALLBACK on any other value.
    return static_cast<THttpHandle*>(self)->OnProgress(total, received) ? 0 : 1;
}

bool THttpHandle::OnProgress(curl_off_t total, curl_off_t received)
{
    const auto now = std::chrono::steady_clock::now();
    // Any new byte resets the stall clock. Example: with a 30 s limit, if the received count stays
    // at 5000 for 30 s, FStalled is set and the transfer aborts without asking the owner's
    // handler.
    if (received != FLastReceived) {
        FLastReceived = received;
        FLastData = now;
    } else if (FStallTimeout.count() > 0 && now - FLastData >= FStallTimeout) {
        FStalled = true;
        return false;
    }
    return !FProgressHandler || FProgressHandler(total, received);
}

void THttpHandle::ApplyProxy(bool useProxy)
{
    // An empty proxy text makes libcurl ignore the environment's proxy variables as well.
    const QString proxy = useProxy ? TUserProxySettings::ProxyURL() : QString();
    SetOption(CURLOPT_PROXY, proxy.toUtf8().constData());
}
