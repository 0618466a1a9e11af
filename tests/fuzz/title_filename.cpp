// A station's name and a track's metadata text, as a server sends them, through the saving of a
// recorded track: the title read from the metadata, the tag made from it, and the file written under a
// name made from both in the music folder.
//
// Input: one byte choosing the stream type, the station name (icy-name bytes) up to the first LF,
// then the metadata text.
//
// Checks: the track is saved (not under a fallback name), inside the music folder, at most one folder
// deep, under names of at most 255 bytes that are neither empty, "." nor ".." and hold no control
// character; the file holds the audio and a 128-byte tag.

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "FuzzSupport.h"
#include "audio/TRadioStreamUnit.h"
#include "audio/TStreamTitleUnit.h"
#include "core/LumetraUtils.h"
#include "core/TLumetraRegistrySettingsUnit.h"
#include "platform/audioengine/TAudioTypes.h"
#include "platform/id3v1/TID3v1Tag.h"

namespace {

QString MusicFolder()
{
    static const QString folder = QDir::cleanPath(QDir::tempPath() + QStringLiteral("/../home/Music/Fuzz"));
    return folder;
}

bool IsSafeName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        QFile::encodeName(name).size() > MaxFileNameBytes)
        return false;
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QLatin1Char('/'))
            return false;
    return true;
}

constexpr std::uint32_t KStreamTypes[] = {CTYPE_STREAM_MP3, CTYPE_STREAM_OGG, CTYPE_STREAM_AAC, CTYPE_STREAM_WMA, 0};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    PrepareFuzzUserEnvironment();
    QDir().mkpath(MusicFolder());
    TLumetraRegistrySettings::SetMusicFolder(MusicFolder() + QLatin1Char('/'));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint32_t type = KStreamTypes[data[0] % std::size(KStreamTypes)];
    const QByteArray input = FuzzInput(data + 1, size - 1);
    const qsizetype lineEnd = input.indexOf('\n');
    const QString station = QString::fromUtf8(DecodeStreamText(input.left(lineEnd < 0 ? 0 : lineEnd)));
    const QByteArray title = GetMetaTitle(input.mid(lineEnd + 1));

    const QByteArray audio("audio");
    const TRecordingSave save =
        TRadioStream::SaveTrack(station, title, QDateTime(QDate(2026, 12, 13), QTime(5, 6, 7)), type, audio);
    FUZZ_CHECK(!save.Failed && !save.Path.isEmpty());
    const QString relative = QDir(MusicFolder()).relativeFilePath(save.Path);
    FUZZ_CHECK(QDir::cleanPath(save.Path) == save.Path);
    FUZZ_CHECK(save.Path.startsWith(MusicFolder() + QLatin1Char('/')));
    const QStringList names = relative.split(QLatin1Char('/'));
    FUZZ_CHECK(names.size() <= 2);
    for (const QString& name : names)
        FUZZ_CHECK(IsSafeName(name));

    QFile file(save.Path);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    // The file is the library tag (ID3v2, its size in the header's last four 7-bit bytes), the audio and,
    // except in an ADTS file, the ID3v1 tag.
    FUZZ_CHECK(content.size() >= 10 && content.startsWith("ID3"));
    qsizetype libraryTagSize = 10;
    for (int i = 6; i < 10; ++i)
        libraryTagSize += qsizetype(content[i] & 0x7f) << (7 * (9 - i));
    const bool adts = save.Path.endsWith(QStringLiteral(".aac"));
    FUZZ_CHECK(content.size() == libraryTagSize + audio.size() + (adts ? 0 : TID3v1Tag::KTagSize));
    FUZZ_CHECK(content.mid(libraryTagSize, audio.size()) == audio);
    TID3v1Tag tag;
    FUZZ_CHECK(adts || tag.FromBytes(content));
    file.close();
    FUZZ_CHECK(QFile::remove(save.Path));
    if (names.size() == 2)
        QDir(MusicFolder()).rmdir(names.first());
    return 0;
}
