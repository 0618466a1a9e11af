/*
 * Turns playback and recorded-file event messages into one line of text and reads their arguments.
 * Each reader reinterprets lParam as an integer, a pointer, UTF-8 or UTF-16 text, or a
 * TPlayQueryRecord. DescribeEventMessage chooses the stream or file name table by Msg.
 * DescribeStreamEvent then chooses a reader for each event type. The name tables are indexed by
 * enum value, so their order must follow the enums in LumetraMessages.h.
 */
#include "core/LumetraMessages.h"

#include <iterator>

#include "core/LumetraUtils.h"

namespace {

// Index i must hold the name of TRadioStreamEventType value i (0 to 13). An event added to the
// enum without a name here at the same position prints as "unknown(14)".
const char* const KStreamEventNames[] = {"reQueryPlay",        "reStopped",        "reConnectionStart",
                                         "reConnectionEnd",    "reError",          "reBuffering",
                                         "reTitleChanged",     "reRecordingStart", "reRecordingEnd",
                                         "rePlaying",          "reLinkState",      "reReconnectCountdown",
                                         "reReconnectAttempt", "reRecordingSaveFailed"};
// Index i must hold the name of TRadioStreamErrorType value i (0 to 8), because reError looks
// names up by value.
const char* const KErrorNames[] = {"seNoInternet",     "seStationUnavailable", "seBitrateUnavailable",
                                   "seReconnectionFailed", "seConnectionLost", "seNoPlaylist",
                                   "sePlaylistTooLarge", "seNoAudio",        "seTimeout"};
const char* const KFileEventNames[] = {"fePlaying", "feStopped", "feFinished"};

// N is taken from the array, so a table that grows needs no other change. An index past the end
// gives a text rather than an out-of-bounds read: WParam 20 gives "unknown(20)".
template <std::size_t N>
QString NameOf(const char* const (&names)[N], std::uintmax_t index)
{
    return index < N ? QString::fromLatin1(names[index]) : QStringLiteral("unknown(%1)").arg(index);
}

QString DescribeStreamEvent(const TMessage& message)
{
    const QString name = NameOf(KStreamEventNames, message.WParam);
    switch (message.WParam) {
    case reQueryPlay: {
        const TPlayQueryRecord record = GetPlayQueryRecord(message);
        // Any IDType other than pqStationEncodedID is printed as pqStreamURL.
        const char* kind = record.IDType == pqStationEncodedID ? " pqStationEncodedID " : " pqStreamURL ";
        return name + QLatin1String(kind) + QString::fromUtf8(record.StringID);
    }
    case reTitleChanged:
        return name + QLatin1Char(' ') + QString::fromUtf8(GetMessageAnsiString(message));
    case reRecordingSaveFailed:
        return name + QLatin1Char(' ') + GetMessageString(message);
    case reError:
        // A negative lParam converts to a huge unsigned index, so it also prints as
        // "unknown(...)".
        return name + QLatin1Char(' ') + NameOf(KErrorNames, static_cast<std::uintmax_t>(GetMessageInteger(message)));
    default:
        // Covers the events whose argument is a number, such as reBuffering with 40, which gives
        // "reBuffering 40", and also event numbers that have no case of their own.
        return name + QLatin1Char(' ') + QString::number(GetMessageInteger(message));
    }
}

} // namespace

TPlayQueryRecord MakePlayQueryRecord(TPlayQueryStringIDType idType, const QByteArray& stringID)
{
    return {idType, stringID};
}

TPlayQueryRecord GetPlayQueryRecord(const TMessage& message)
{
    // lParam 0 gives a default record: pqStationEncodedID with an empty StringID.
    const auto* record = static_cast<const TPlayQueryRecord*>(GetMessagePointer(message));
    return record ? *record : TPlayQueryRecord{};
}

QByteArray GetMessageAnsiString(const TMessage& message)
{
    const auto* text = static_cast<const char*>(GetMessagePointer(message));
    // Copies up to the first NUL, so the result outlives the handler.
    return text ? QByteArray(text) : QByteArray();
}

QString GetMessageString(const TMessage& message)
{
    const auto* text = static_cast<const char16_t*>(GetMessagePointer(message));
    return text ? QString::fromUtf16(text) : QString();
}

std::int32_t GetMessageInteger(const TMessage& message)
{
    // Keeps only the low 32 bits of LParam.
    return static_cast<std::int32_t>(message.LParam);
}

void* GetMessagePointer(const TMessage& message)
{
    return reinterpret_cast<void*>(message.LParam);
}

QString GetRadioStreamErrorTextKey(TRadioStreamErrorType error)
{
    switch (error) {
    case seNoInternet:
        return QStringLiteral("Radio_NoInternet_Text");
    case seStationUnavailable:
        return QStringLiteral("Radio_StationUnavailable_Text");
    case seBitrateUnavailable:
        return QStringLiteral("Radio_BitrateUnavailable_Text");
    case seReconnectionFailed:
        return QStringLiteral("Radio_ReconnectionFailed_Text");
    case seConnectionLost:
        return QStringLiteral("Radio_ConnectionLost_Text");
    case seNoPlaylist:
        return QStringLiteral("Radio_NoPlaylist_Text");
    case sePlaylistTooLarge:
        return QStringLiteral("Radio_PlaylistTooLarge_Text");
    case seNoAudio:
        return QStringLiteral("Radio_NoAudio_Text");
    case seTimeout:
        return QStringLiteral("Radio_Timeout_Text");
    }
    // Reached only for a value outside the enum, which gives an empty key.
    return {};
}

QString DescribeEventMessage(const TMessage& message)
{
    // Any Msg other than WM_RADIO_STREAM_EVENT is treated as a file event. Control characters are
    // removed from the whole stream line, including the title, address or path it carries.
    if (message.Msg == WM_RADIO_STREAM_EVENT)
        return RemoveControlChars(DescribeStreamEvent(message));
    const QString name = NameOf(KFileEventNames, message.WParam);
    // Only fePlaying carries a path; the other file events print their name alone.
    return message.WParam == fePlaying
               ? name + QLatin1Char(' ') + RemoveControlChars(GetMessageString(message))
               : name;
}
