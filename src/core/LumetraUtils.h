#pragma once

#include <cstdint>
#include <memory>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/id3v1/TID3v1Tag.h"

// Small routines shared by several units. Routines that need widgets (folder picker, text fitting,
// broadcast to forms) live in the ui layer's LumetraUiUtils.

// Shell folder identifiers understood by GetSpecialFolderPath.
constexpr int CSIDL_APPDATA = 26;
constexpr int CSIDL_LOCAL_APPDATA = 28;
constexpr int CSIDL_MYMUSIC = 13;

// Stream type codes of the audio engine's channels.
constexpr std::uint32_t CTYPE_STREAM_OGG = 0x10002;
constexpr std::uint32_t CTYPE_STREAM_MP3 = 0x10005;
constexpr std::uint32_t CTYPE_STREAM_WMA = 0x10300;
constexpr std::uint32_t CTYPE_STREAM_WMA_MP3 = 0x10301;
constexpr std::uint32_t CTYPE_STREAM_AAC = 0x10B00;

// The current path of a shell folder, without creating it; empty when it cannot be resolved.
QString GetSpecialFolderPath(int folderId);

// "Artist - Title" gives a tag with the text before the first " - " as artist and the rest as title;
// a text without " - " gives none.
std::unique_ptr<TID3v1Tag> CreateTagFromStreamTitle(const QByteArray& title);

// ".ogg", ".mp3", ".wma", ".aac", or ".und" for any other stream type.
QString GetChannelTypeExtension(std::uint32_t channelType);

// Items of a block of NUL-terminated UTF-8 texts that ends with an empty item; a last item without
// its NUL is kept too.
QStringList ParseNullSeparatedStrings(const char* block);
QStringList ParseNullSeparatedStrings(const QByteArray& block);

// Removes control characters (newline, tab, escape, DEL and the like) wherever they stand.
QString RemoveControlChars(const QString& text);

// Removes the characters " * / : < > ? \ | and control characters wherever they stand.
QString RemoveInvalidFileNameChars(const QString& text);

// Removes leading blanks, then trailing blanks and dots.
QString TrimFileName(const QString& name);

// Removes leading blanks and dots: a name that begins with a dot is hidden, and "." and ".." name
// folders.
QString RemoveHiddenStart(const QString& name);

// The longest start of the name that takes at most maxBytes in UTF-8, cut between characters.
QString ShortenFileName(const QString& name, qsizetype maxBytes);

// The maximum length of one name in a path, in bytes of UTF-8.
constexpr qsizetype MaxFileNameBytes = 255;

// The first path that does not exist: the given one, then "name (2).ext", "name (3).ext", ...
// The name loses its leading blanks and dots (RemoveHiddenStart) and is shortened so that name, suffix
// and extension take at most MaxFileNameBytes; the folder is kept as given.
QString GetUniqueFilePath(const QString& path);

// Minutes and seconds "%.2d:%.2d" of a duration given as a fraction of a day; seconds are rounded
// half to even and minutes are not wrapped at 60.
QString FormatPlayTime(double duration);

// True when the text parses as a URL with both a scheme (before "://") and a host; the rest may
// hold characters a strict parser refuses, such as spaces and braces.
bool IsValidURL(const QString& text);

// Copies (overwriting) only when the source exists; returns whether a copy was made.
bool CopyFileIfExists(const QString& source, const QString& target);

// Creates the target's folder with its parents, then copies (overwriting); errors are swallowed.
void CopyFileForcingFolder(const QString& source, const QString& target);
