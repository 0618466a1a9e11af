/*
 * Small shared routines for building file names, parsing text and copying files. GetUniqueFilePath
 * ties several of them together: RemoveHiddenStart cleans the name, FileNameSuffix numbers each
 * attempt, and Utf8Length sizes the suffix and extension. ShortenFileName then cuts the name so
 * that the whole fits in MaxFileNameBytes. CopyFileIfExists and CopyFileForcingFolder both go
 * through CopyFileReplacing, which copies to a ".partial" file beside the target and then renames
 * it over the target.
 */
#include "core/LumetraUtils.h"

#include <cmath>
#include <cstdio>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "platform/shell/TShellFolders.h"

using TShellFolders::TShellFolder;

namespace {

QString FileNameSuffix(int attempt)
{
    // Attempt 1 adds nothing, so the given name is tried first; attempt 2 gives " (2)".
    return attempt < 2 ? QString() : QStringLiteral(" (%1)").arg(attempt);
}

qsizetype Utf8Length(const QString& text)
{
    return text.toUtf8().size();
}

// Copies beside the target first and renames over it, so a failed copy leaves the old target whole.
bool CopyFileReplacing(const QString& source, const QString& target)
{
    const QString partial = target + ".partial";
    // A leftover partial file from an earlier failure is removed first, because QFile::copy
    // refuses to overwrite an existing file.
    QFile::remove(partial);
    if (!QFile::copy(source, partial))
        return false;
    // POSIX rename replaces an existing target in one step, which QFile::rename would refuse to
    // do.
    if (::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(partial);
        return false;
    }
    return true;
}

} // namespace

QString GetSpecialFolderPath(int folderId)
{
    switch (folderId) {
    case CSIDL_APPDATA:
        return TShellFolders::GetFolder(TShellFolder::sfAppData);
    case CSIDL_LOCAL_APPDATA:
        return TShellFolders::GetFolder(TShellFolder::sfLocalAppData);
    case CSIDL_MYMUSIC:
        return TShellFolders::GetFolder(TShellFolder::sfMusic);
    default:
        return {};
    }
}

std::unique_ptr<TID3v1Tag> CreateTagFromStreamTitle(const QByteArray& title)
{
    // Splits at the first separator only: "A - B - C" gives artist "A" and title "B - C". The + 3
    // skips the separator itself.
    const qsizetype separator = title.indexOf(" - ");
    if (separator < 0)
        return nullptr;
    auto tag = std::make_unique<TID3v1Tag>();
    tag->Artist = QString::fromUtf8(title.left(separator));
    tag->Title = QString::fromUtf8(title.mid(separator + 3));
    return tag;
}

QString GetChannelTypeExtension(std::uint32_t channelType)
{
    switch (channelType) {
    case CTYPE_STREAM_OGG:
        return QStringLiteral(".ogg");
    case CTYPE_STREAM_MP3:
    // Streams of this type are saved with the MP3 extension.
    case CTYPE_STREAM_WMA_MP3:
        return QStringLiteral(".mp3");
    case CTYPE_STREAM_WMA:
        return QStringLiteral(".wma");
    case CTYPE_STREAM_AAC:
        return QStringLiteral(".aac");
    default:
        return QStringLiteral(".und");
    }
}

QStringList ParseNullSeparatedStrings(const char* block)
{
    QStringList items;
    // A null block gives an empty list.
    if (!block)
        return items;
    while (*block != '\0') {
        const QByteArray item(block);
        items << QString::fromUtf8(item);
        // Skips the item and its NUL. The loop stops at the empty item, that is, at two NULs in a
        // row.
        block += item.size() + 1;
    }
    return items;
}

QStringList ParseNullSeparatedStrings(const QByteArray& block)
{
    QStringList items;
    qsizetype start = 0;
    // Stops at the end of the array or at an empty item: "a\0b" gives ["a", "b"], and "a\0\0b"
    // gives ["a"].
    while (start < block.size() && block[start] != '\0') {
        qsizetype end = block.indexOf('\0', start);
        if (end < 0)
            end = block.size();
        items << QString::fromUtf8(block.mid(start, end - start));
        start = end + 1;
    }
    return items;
}

bool IsControlChar(QChar c)
{
    // Category Cc: U+0000 to U+001F and U+007F to U+009F.
    return c.category() == QChar::Other_Control;
}

QString RemoveControlChars(const QString& text)
{
    QString result = text;
    result.removeIf(IsControlChar);
    return result;
}

QString RemoveInvalidFileNameChars(const QString& text)
{
    static const QString invalid = QStringLiteral("\"*/:<>?\\|");
    QString result = text;
    result.removeIf([](QChar c) { return invalid.contains(c) || IsControlChar(c); });
    return result;
}

QString TrimFileName(const QString& name)
{
    qsizetype begin = 0;
    while (begin < name.size() && name[begin] == ' ')
        ++begin;
    qsizetype end = name.size();
    // Trailing dots go but leading dots stay: " .a. " gives ".a".
    while (end > begin && (name[end - 1] == ' ' || name[end - 1] == '.'))
        --end;
    return name.mid(begin, end - begin);
}

QString RemoveHiddenStart(const QString& name)
{
    qsizetype begin = 0;
    while (begin < name.size() && (name[begin] == ' ' || name[begin] == '.'))
        ++begin;
    return name.mid(begin);
}

QString ShortenFileName(const QString& name, qsizetype maxBytes)
{
    qsizetype bytes = 0;
    qsizetype end = 0;
    while (end < name.size()) {
        const char16_t c = name[end].unicode();
        const bool pair =
            QChar::isHighSurrogate(c) && end + 1 < name.size() && name[end + 1].isLowSurrogate();
        // UTF-8 sizes: ASCII takes 1 byte, below U+0800 takes 2, any other single unit takes 3
        // (including a lone surrogate), and a surrogate pair takes 4. With maxBytes 4, "aé€"
        // counts 1 + 2 = 3, then € would bring it to 6, so the result is "aé".
        const qsizetype size = pair ? 4 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        // Stops at the first character that does not fit, so a surrogate pair is never split.
        if (bytes + size > maxBytes)
            break;
        bytes += size;
        end += pair ? 2 : 1;
    }
    return name.left(end);
}

QString GetUniqueFilePath(const QString& path)
{
    const QFileInfo info(path);
    const QString folder = info.path();
    // The suffix is the text after the last dot, so "a.tar.gz" keeps ".gz" and the name part is
    // "a.tar".
    const QString extension = info.suffix().isEmpty() ? QString() : "." + info.suffix();
    const QString name = RemoveHiddenStart(info.fileName().left(info.fileName().size() - extension.size()));
    // There is no upper bound: numbers keep rising until a free path is found.
    for (int attempt = 1;; ++attempt) {
        const QString suffix = FileNameSuffix(attempt);
        // For attempt 2 with ".mp3", room is 255 - 4 - 4 = 247 bytes for the name.
        const qsizetype room = MaxFileNameBytes - Utf8Length(suffix) - Utf8Length(extension);
        const QString candidate = folder + "/" + ShortenFileName(name, room) + suffix + extension;
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

QString FormatPlayTime(double duration)
{
    // Snap to milliseconds first: a day fraction cannot hold 59.5 seconds exactly, and the half must
    // still round to even.
    const double milliseconds = std::round(duration * 86400.0 * 1000.0);
    // Under the default rounding mode nearbyint rounds halves to even: 59500 ms gives 60 s, shown
    // as "01:00", while 58500 ms gives 58 s.
    const auto seconds = static_cast<long long>(std::nearbyint(milliseconds / 1000.0));
    // The format pads to at least two digits and does not cut longer numbers: 6000 s gives
    // "100:00".
    return QString::asprintf("%.2lld:%.2lld", seconds / 60, seconds % 60);
}

bool IsValidURL(const QString& text)
{
    // Tolerant parsing takes what people type into a stream address, such as spaces or braces in
    // the path and query; the scheme and the host must still be there.
    const QUrl url(text, QUrl::TolerantMode);
    // A typed address without a scheme, such as "example.com/live", has no scheme or host and
    // fails.
    return url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty();
}

bool CopyFileIfExists(const QString& source, const QString& target)
{
    // Also false for a folder or a missing source, and then nothing is touched.
    return QFileInfo(source).isFile() && CopyFileReplacing(source, target);
}

void CopyFileForcingFolder(const QString& source, const QString& target)
{
    // The result of mkpath is not checked; if the folder is still missing, the copy fails quietly.
    QDir().mkpath(QFileInfo(target).path());
    CopyFileReplacing(source, target);
}
