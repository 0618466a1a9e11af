/*
 * Feed walks its input as a three-state machine kept across calls. It passes audio while
 * FAudioLeft counts down, reads one length byte when that count reaches zero, then gathers
 * FMetadataLeft bytes of text into FText. ParseIcyMetadataInterval turns the header value into the
 * interval the parser is built with, where 0 means every byte passes through as audio.
 */
#include "platform/audioengine/stream/TIcyMetadataParser.h"

#include <algorithm>
#include <charconv>

namespace {
// 16 MiB; an icy-metaint above this is treated as no metadata.
constexpr std::uint64_t MaximumInterval = 16 * 1024 * 1024;
}

TIcyMetadataParser::TIcyMetadataParser(std::uint64_t Interval) : FInterval(Interval), FAudioLeft(Interval) {}

void TIcyMetadataParser::Feed(const char* Data, std::size_t Size, const TAudioProc& Audio,
                              const TMetadataProc& Metadata)
{
    if (FInterval == 0) {
        if (Size > 0) {
            Audio(Data, Size);
        }
        return;
    }
    std::size_t done = 0;
    while (done < Size) {
        if (FInMetadata) {
            const std::size_t take = std::min(FMetadataLeft, Size - done);
            FText.append(Data + done, take);
            done += take;
            FMetadataLeft -= take;
            if (FMetadataLeft == 0) {
                FInMetadata = false;
                // Cuts the text at its first NUL; with no NUL, find returns npos and min keeps the
                // whole text.
                FText.resize(std::min(FText.find('\0'), FText.size()));
                if (!FText.empty()) {
                    Metadata(std::move(FText));
                }
                FText.clear();
            }
        } else if (FAudioLeft == 0) {
            // For example, a length byte of 2 gives 32 text bytes, and the largest block is 255 ×
            // 16 = 4080. A length byte of 0 is an empty block, so audio resumes at once.
            FMetadataLeft = static_cast<unsigned char>(Data[done]) * std::size_t{16};
            ++done;
            FAudioLeft = FInterval;
            FInMetadata = FMetadataLeft > 0;
        } else {
            const std::size_t take =
                static_cast<std::size_t>(std::min<std::uint64_t>(FAudioLeft, Size - done));
            Audio(Data + done, take);
            done += take;
            FAudioLeft -= take;
        }
    }
}

std::uint64_t ParseIcyMetadataInterval(const std::string& Value)
{
    // Blanks and line ends around the number are trimmed alike: a value of nothing else is no number.
    const auto first = Value.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return 0;
    }
    const auto last = Value.find_last_not_of(" \t\r\n");
    std::uint64_t interval = 0;
    // For an unsigned target, from_chars accepts no sign, so "-5" fails. Inner or trailing
    // characters such as "12 34" or "8192x" leave end short of last and are rejected.
    const auto [end, error] = std::from_chars(Value.data() + first, Value.data() + last + 1, interval);
    if (error != std::errc() || end != Value.data() + last + 1 || interval > MaximumInterval) {
        return 0;
    }
    return interval;
}
