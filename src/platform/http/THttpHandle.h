#pragma once

#include <chrono>
#include <functional>

#include <curl/curl.h>

#include <QString>

#include "platform/http/THttpRequest.h"

// One libcurl easy handle set up from a THttpRequest: the address, agent text (control characters
// removed, so that no text from outside can add header lines), further header lines, time limits (the
// stall check included), redirects (http and https only), the user's proxy (read from the registry
// when the handle is made) or a direct connection, "ICY 200 OK" accepted as a status line, and error
// statuses (400 and above) failing the transfer. Every connection of the program (downloads, the
// update check, the audio engine's streams) is made here, so libcurl's global initialisation happens
// here, once, before the first handle. Owners add their own write and header callbacks through Get()
// and their progress handler through SetProgressHandler (the handle keeps libcurl's progress function
// for itself); libcurl runs all of them on the thread that calls Perform(). A handle is used by one
// thread at a time.
//
// This header is for the network code of the http layer and of the audio engine only: libcurl is
// linked privately, and the http layer's other headers stay free of it.
class THttpHandle
{
public:
    // Called at every progress tick with the announced body length (0 when unknown) and the bytes
    // received so far; returning false aborts the transfer (CURLE_ABORTED_BY_CALLBACK). Must not throw.
    using TProgressHandler = std::function<bool(curl_off_t total, curl_off_t received)>;

    explicit THttpHandle(const THttpRequest& request);
    ~THttpHandle();
    THttpHandle(const THttpHandle&) = delete;
    THttpHandle& operator=(const THttpHandle&) = delete;

    CURL* Get() const { return FHandle; }
    void SetProgressHandler(TProgressHandler handler) { FProgressHandler = std::move(handler); }

    // Runs the transfer and blocks until it ends. A handle whose set-up failed returns that
    // failure without connecting; a stalled transfer ends with CURLE_OPERATION_TIMEDOUT, one that the
    // request's IsAborted (or the progress handler) stopped with CURLE_ABORTED_BY_CALLBACK.
    CURLcode Perform();
    // Whether the last Perform was ended by the request's IsAborted.
    bool WasAborted() const { return FAborted; }

    // libcurl's description of the last failure (set-up or transfer); empty after a success.
    QString ErrorText() const;
    // The last reply's status code, 0 before any reply.
    long ResponseCode() const;

private:
    template <typename T> void SetOption(CURLoption option, T value);
    void ApplyProxy(bool useProxy);
    CURLcode RunTransfer();
    static int Progress(void* self, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t);
    bool OnProgress(curl_off_t total, curl_off_t received);

    CURL* FHandle = nullptr;
    const std::chrono::milliseconds FStallTimeout;
    const std::function<bool()> FIsAborted;
    TProgressHandler FProgressHandler;
    std::chrono::steady_clock::time_point FLastData;
    curl_off_t FLastReceived = 0;
    bool FStalled = false;
    bool FAborted = false;
    curl_slist* FHeaders = nullptr;
    curl_slist* FStatusAliases = nullptr;
    CURLcode FSetupResult = CURLE_OK;
    char FErrorBuffer[CURL_ERROR_SIZE] = {};
};
