#pragma once

#include <cstdint>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>

#include "platform/audioengine/TAudioTypes.h"

class TAudioEngine;

// Reading a stream's station name and track title from its tags. Stations send 8-bit texts in
// whatever their software uses: a text that is valid UTF-8 is taken as UTF-8, any other as
// windows-1251 (the Russian stations' habit). Titles are returned as UTF-8.

QByteArray DecodeStreamText(const QByteArray& Text);

// The items of a tag block (NUL-terminated items, an empty item ends it), each decoded.
QList<QByteArray> SplitTagItems(const QByteArray& Block);

// The title of an ICY metadata text: between "StreamTitle='" and the closing "';" (or, when that is
// missing, the character before the first ";"), trimmed; a text without "StreamTitle=" is the title.
QByteArray GetMetaTitle(const QByteArray& MetaText);
// "ARTIST - TITLE" from Vorbis comments when both are present, else empty.
QByteArray GetOggTitle(const QList<QByteArray>& Comments);
// The value of "name: value" (ICY/HTTP headers) or "name=value" (ASF values) items; names compared
// without regard to case, leading blanks of the value removed.
std::optional<QByteArray> FindTagValue(const QList<QByteArray>& Items, const QByteArray& Name,
                                       char Separator);

// The track title of a channel: META, else Ogg comments, else the ASF caption; empty when none.
QByteArray ReadTrackTitle(const TAudioEngine& Engine, TAudioHandle Channel);
// "icy-name" of the ICY or else HTTP headers, else the ASF "title"; empty when none.
QString ReadStationTitle(const TAudioEngine& Engine, TAudioHandle Channel);
