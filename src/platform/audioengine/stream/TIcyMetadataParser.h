#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Splits an ICY stream into its audio bytes and its metadata blocks. Every Interval audio bytes the server
// inserts one length byte (length = value × 16) followed by that many bytes of text padded with NULs.
// With an interval of 0 the stream carries no metadata and every byte is audio.
class TIcyMetadataParser
{
public:
    using TAudioProc = std::function<void(const char* Data, std::size_t Size)>;
    // Text of a non-empty block, cut at its first NUL.
    using TMetadataProc = std::function<void(std::string Text)>;

    explicit TIcyMetadataParser(std::uint64_t Interval);

    // Hands every audio run and every complete metadata block of Data to the procedures, in stream order.
    // Blocks may be split across calls in any way.
    void Feed(const char* Data, std::size_t Size, const TAudioProc& Audio, const TMetadataProc& Metadata);

private:
    std::uint64_t FInterval;
    std::uint64_t FAudioLeft;      // audio bytes before the next length byte
    std::size_t FMetadataLeft = 0; // metadata bytes still to come of the current block
    bool FInMetadata = false;
    std::string FText;
};

// The icy-metaint value of a reply: a positive decimal number up to a sane bound, else 0 (no metadata).
std::uint64_t ParseIcyMetadataInterval(const std::string& Value);
