/*
 * Picks the FFmpeg input format for a network stream. The Content-Type is looked up first in a
 * fixed table of media types. When the type is absent or not in the table, the stream's leading
 * bytes decide: container signatures are checked first, then MPEG frame sync words. An empty
 * result leaves the choice to the decoder's probe.
 */
#include "platform/audioengine/decode/TFormatGuess.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace {

// Keeps only the part before any parameters, with all whitespace removed and letters lowercased:
// "Audio/MPEG; charset=x" gives "audio/mpeg", which the table then matches.
std::string MediaType(const std::string& ContentType)
{
    std::string type = ContentType.substr(0, ContentType.find(';'));
    std::erase_if(type, [](unsigned char c) { return std::isspace(c); });
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
    return type;
}

std::string FormatOfBytes(const std::string& Bytes)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(Bytes[i]); };
    if (Bytes.starts_with("OggS")) {
        return "ogg";
    }
    if (Bytes.starts_with("\x30\x26\xB2\x75")) {
        return "asf";
    }
    if (Bytes.starts_with("ID3")) {
        return "mp3";
    }
    // Both sync-word tests need two bytes. A sync word whose two layer bits are 00 is taken as an
    // ADTS frame (AAC), and the next test takes nonzero layer bits as an MPEG audio frame, so the
    // two tests never both match.
    if (Bytes.size() >= 2 && byte(0) == 0xFF && (byte(1) & 0xF0) == 0xF0 && (byte(1) & 0x06) == 0) {
        return "aac";
    }
    if (Bytes.size() >= 2 && byte(0) == 0xFF && (byte(1) & 0xE0) == 0xE0 && (byte(1) & 0x06) != 0) {
        return "mp3";
    }
    return {};
}

} // namespace

std::string GuessInputFormat(const std::string& ContentType, const std::string& FirstBytes)
{
    static const std::array<std::pair<const char*, const char*>, 12> types = {{
        {"audio/mpeg", "mp3"},
        {"audio/mp3", "mp3"},
        {"audio/x-mpeg", "mp3"},
        {"audio/aac", "aac"},
        {"audio/aacp", "aac"},
        {"audio/x-aac", "aac"},
        {"application/ogg", "ogg"},
        {"audio/ogg", "ogg"},
        {"audio/x-ogg", "ogg"},
        {"audio/opus", "ogg"},
        {"video/x-ms-asf", "asf"},
        {"audio/x-ms-wma", "asf"},
    }};
    const std::string type = MediaType(ContentType);
    for (const auto& [name, format] : types) {
        if (type == name) {
            return format;
        }
    }
    return FormatOfBytes(FirstBytes);
}
