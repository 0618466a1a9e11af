#pragma once

// Result codes of the download routines, with the values they have on Windows so that code written
// against them reads the same on every platform. Every value other than S_OK is a failure.
#ifdef _WIN32
#include <winerror.h>
#else
#include <cstdint>

using HRESULT = std::int32_t;

constexpr HRESULT S_OK = 0;
// The download's callback asked to stop.
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
// Something unforeseen happened inside the download routine (an exception, an unusable handle).
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
// The resource could not be fetched: no connection, an error status, a time-out, a reply that is
// cut short or too large, a file that cannot be written.
constexpr HRESULT INET_E_DOWNLOAD_FAILURE = static_cast<HRESULT>(0x800C0008u);
#endif
