/*
 * Recognises playlist replies by their Content-Type and pulls the stream address to play out of a
 * PLS or M3U body. Both formats are scanned in a single pass. A PLS "FileN=" line wins over any
 * M3U line, and only http or https addresses are accepted.
 */
#include "platform/audioengine/stream/TPlaylistEntry.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <sstream>

namespace {

std::string Lower(std::string Text)
{
    // Casting to unsigned char keeps bytes above 127 valid arguments for std::tolower.
    std::transform(Text.begin(), Text.end(), Text.begin(), [](unsigned char c) { return std::tolower(c); });
    return Text;
}

std::string Trimmed(const std::string& Text)
{
    const auto first = Text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    return Text.substr(first, Text.find_last_not_of(" \t\r\n") - first + 1);
}

bool IsStreamAddress(const std::string& Address)
{
    const std::string lower = Lower(Address);
    return lower.starts_with("http://") || lower.starts_with("https://");
}

} // namespace

bool IsPlaylistContentType(const std::string& ContentType)
{
    // Parameters after ';' are dropped before comparing, so "Audio/X-MpegURL; charset=utf-8"
    // matches as "audio/x-mpegurl"; without a ';' the whole value is used.
    const std::string type = Lower(Trimmed(ContentType.substr(0, ContentType.find(';'))));
    return type == "audio/x-scpls" || type == "application/pls+xml" || type == "audio/mpegurl" ||
           type == "audio/x-mpegurl";
}

std::string FirstPlaylistEntry(const std::string& Playlist)
{
    std::istringstream lines(Playlist);
    std::string line;
    std::string m3uEntry;
    std::string plsEntry;
    long plsNumber = 0;
    while (std::getline(lines, line)) {
        line = Trimmed(line);
        const auto equals = line.find('=');
        const std::string key = Lower(Trimmed(line.substr(0, std::min(equals, line.size()))));
        long number = 0;
        // The digits after "file" must reach the end of the key, so "File12" gives 12. "Title1" or
        // "NumberOfEntries" fall through and are ignored unless the whole line is an address; an
        // M3U address with '=' in its query also falls through to the M3U branch.
        if (equals != std::string::npos && key.starts_with("file") &&
            std::from_chars(key.data() + 4, key.data() + key.size(), number).ptr == key.data() + key.size()) {
            const std::string address = Trimmed(line.substr(equals + 1));
            // Strict less-than keeps the earlier of two lines with the same number; "File2=a"
            // followed by "File1=b" gives b.
            if (IsStreamAddress(address) && (plsEntry.empty() || number < plsNumber)) {
                plsEntry = address;
                plsNumber = number;
            }
        } else if (m3uEntry.empty() && !line.starts_with('#') && IsStreamAddress(line)) {
            m3uEntry = line;
        }
    }
    return plsEntry.empty() ? m3uEntry : plsEntry;
}
