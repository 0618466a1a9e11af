#pragma once

#include <string>

// The FFmpeg input format of a network stream ("mp3", "aac", "ogg", "asf"), chosen from the reply's
// Content-Type and, when that says nothing useful, from the stream's first bytes. Empty when neither
// tells: the decoder then probes.
std::string GuessInputFormat(const std::string& ContentType, const std::string& FirstBytes);
