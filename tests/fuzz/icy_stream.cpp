// A stream reply as a server sends it: header lines up to the first empty line, then the body. The
// header lines go through what the network thread reads of them, the body through the metadata parser
// in pieces of changing size, and every metadata text through the title reading and decoding.
//
// Checks: the buffer size stays within its bounds; splitting the body differently changes nothing
// that comes out of the parser; every metadata block is at most 4080 bytes without NUL; every title
// and station name comes out as valid UTF-8.

#include <string>
#include <vector>

#include <QByteArray>
#include <QList>

#include "FuzzSupport.h"
#include "audio/TStreamTitleUnit.h"
#include "platform/audioengine/stream/TIcyMetadataParser.h"
#include "platform/audioengine/stream/TNetworkStream.h"
#include "platform/audioengine/stream/TPlaylistEntry.h"

namespace {

struct TParsed
{
    std::string Audio;
    std::vector<std::string> Metadata;
};

// The body through a parser of the interval, in pieces of 1 + (Step + i) % 97 bytes (one piece when Step
// is 0).
TParsed Parse(std::uint64_t interval, const std::string& body, unsigned Step)
{
    TParsed parsed;
    TIcyMetadataParser parser(interval);
    std::size_t done = 0;
    for (unsigned i = 0; done < body.size(); ++i) {
        const std::size_t piece = Step == 0 ? body.size() : std::min<std::size_t>(1 + (Step + i) % 97, body.size() - done);
        parser.Feed(
            body.data() + done, piece, [&](const char* audio, std::size_t count) { parsed.Audio.append(audio, count); },
            [&](std::string text) { parsed.Metadata.push_back(std::move(text)); });
        done += piece;
    }
    return parsed;
}

// The header lines as the network thread keeps them: without their line ends.
std::vector<std::string> HeaderLines(const std::string& head)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < head.size()) {
        std::size_t end = head.find('\n', start);
        if (end == std::string::npos)
            end = head.size();
        std::string line = head.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    PrepareFuzzUserEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const unsigned step = data[0];
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::size_t headEnd = input.find("\r\n\r\n");
    std::size_t bodyStart = headEnd == std::string::npos ? std::string::npos : headEnd + 4;
    if (const std::size_t lf = input.find("\n\n"); lf < headEnd) {
        headEnd = lf;
        bodyStart = lf + 2;
    }
    const std::vector<std::string> lines = HeaderLines(input.substr(0, headEnd));
    const std::string body = bodyStart == std::string::npos ? std::string() : input.substr(bodyStart);

    const std::size_t bufferSize = BufferSizeForBitrate(ReplyHeaderValue(lines, "icy-br"));
    FUZZ_CHECK(bufferSize >= 16 * 1024 && bufferSize <= 1024 * 1024);
    [[maybe_unused]] const bool playlist = IsPlaylistContentType(ReplyHeaderValue(lines, "content-type"));
    const std::string entry = FirstPlaylistEntry(body);
    FUZZ_CHECK(entry.empty() || entry.find('\n') == std::string::npos);

    // The station name, as read from the headers handed to the engine's tags (NUL-separated items).
    QByteArray headers;
    for (const std::string& line : lines)
        headers.append(line.data(), static_cast<qsizetype>(line.size())).append('\0');
    const std::optional<QByteArray> station = FindTagValue(SplitTagItems(headers), "icy-name", ':');
    FUZZ_CHECK(!station || IsValidUtf8(*station));

    const std::uint64_t interval = ParseIcyMetadataInterval(ReplyHeaderValue(lines, "icy-metaint"));
    FUZZ_CHECK(interval <= 16 * 1024 * 1024);
    const TParsed whole = Parse(interval, body, 0);
    const TParsed pieces = Parse(interval, body, step + 1);
    FUZZ_CHECK(whole.Audio == pieces.Audio);
    FUZZ_CHECK(whole.Metadata == pieces.Metadata);
    FUZZ_CHECK(whole.Audio.size() <= body.size());
    for (const std::string& text : whole.Metadata) {
        FUZZ_CHECK(!text.empty() && text.size() <= 4080 && text.find('\0') == std::string::npos);
        const QByteArray block(text.data(), static_cast<qsizetype>(text.size()));
        FUZZ_CHECK(IsValidUtf8(GetMetaTitle(block)));
        const QList<QByteArray> items = SplitTagItems(block);
        for (const QByteArray& item : items)
            FUZZ_CHECK(IsValidUtf8(item));
        FUZZ_CHECK(IsValidUtf8(GetOggTitle(items)));
    }
    return 0;
}
