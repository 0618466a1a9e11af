// A station's playlist as a server sends it, read the two ways the program reads playlists: the
// catalogue's PLS file of a station (its streams by bitrate) and a playlist that a stream address
// answers with (its first stream address). Checks: every stream of a correct playlist has an address
// and a bitrate, and choosing by a bitrate gives exactly that bitrate's streams; the first entry is an
// http or https address on one line, or nothing.

#include <QDir>

#include "FuzzSupport.h"
#include "audio/TParsedPlaylistUnit.h"
#include "platform/audioengine/stream/TPlaylistEntry.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    PrepareFuzzUserEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const QString path = QDir::tempPath() + QStringLiteral("/station.pls");
    const QByteArray content = FuzzInput(data, size);
    WriteFuzzFile(path, content);
    const TParsedPlaylist playlist(path);
    if (playlist.FIsCorrect) {
        for (const TStreamRecord& record : playlist.FStreamRecords) {
            FUZZ_CHECK(!record.URL.isEmpty() && !record.Bitrate.isEmpty());
        }
        if (!playlist.FStreamRecords.isEmpty()) {
            const QString bitrate = playlist.FStreamRecords.first().Bitrate;
            const QList<TStreamRecord> chosen = playlist.GetStreamsByBitrate(bitrate);
            const auto count = std::count_if(playlist.FStreamRecords.begin(), playlist.FStreamRecords.end(),
                                             [&](const TStreamRecord& record) { return record.Bitrate == bitrate; });
            FUZZ_CHECK(chosen.size() == count);
            for (const TStreamRecord& record : chosen)
                FUZZ_CHECK(record.Bitrate == bitrate);
        }
    }
    [[maybe_unused]] const bool several = playlist.IsMoreThanOneBitrate();

    const std::string entry = FirstPlaylistEntry(content.toStdString());
    if (!entry.empty()) {
        const QString lower = QString::fromStdString(entry).toLower();
        FUZZ_CHECK(lower.startsWith(QLatin1String("http://")) || lower.startsWith(QLatin1String("https://")));
        FUZZ_CHECK(entry.find('\n') == std::string::npos);
    }
    return 0;
}
