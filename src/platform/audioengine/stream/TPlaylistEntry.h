#pragma once

#include <string>

// Whether a reply's Content-Type names a playlist (PLS or M3U) rather than a stream.
bool IsPlaylistContentType(const std::string& ContentType);

// The first stream address of a PLS playlist (the lowest-numbered "FileN=" entry) or of an M3U playlist
// (the first line that is not a comment); only http and https addresses count. Empty when there is none.
std::string FirstPlaylistEntry(const std::string& Playlist);
