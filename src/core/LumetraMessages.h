#pragma once

#include <cstdint>

#include <QByteArray>
#include <QString>

#include "platform/messages/TMessageWindow.h"

// Messages that playback, the windows and a second program start exchange, and the records they carry.

constexpr std::uint32_t WM_RADIO_STREAM_EVENT = WM_USER + 1; // playback events (TRadioStreamEventType)
constexpr std::uint32_t WM_AUDIO_FILE_EVENT = WM_USER + 2;   // recorded-file playback (TAudioFileEventType)
constexpr std::uint32_t WM_SHOW_MAIN_FORM = WM_USER + 3;     // posted by a second start
constexpr std::uint32_t WM_LANGUAGE_CHANGED = WM_USER + 4;   // every receiver re-reads its texts
// Broadcast to every window when the settings moved the music folder: the recorded files list moves
// to it. lParam: const char16_t*, NUL-terminated UTF-16 folder (the "MusicFolder" setting's new value).
constexpr std::uint32_t WM_MUSIC_FOLDER_CHANGED = WM_USER + 5;

enum TRadioStreamEventType : std::uint8_t
{
    reQueryPlay = 0,          // lParam: const TPlayQueryRecord*
    reStopped = 1,            // lParam: 0
    reConnectionStart = 2,    // lParam: 0
    reConnectionEnd = 3,      // lParam: 1 when the attempt was aborted, else 0
    reError = 4,              // lParam: TRadioStreamErrorType
    reBuffering = 5,          // lParam: buffer fill in per cent
    reTitleChanged = 6,       // lParam: const char*, NUL-terminated UTF-8 title
    reRecordingStart = 7,     // lParam: recording mode 1, 2 or 3
    reRecordingEnd = 8,       // lParam: 0
    rePlaying = 9,            // lParam: 0
    reLinkState = 10,         // lParam: 0 stalled or ended, 1 resumed or reconnected
    reReconnectCountdown = 11, // lParam: seconds left (4, 3, 2, 1)
    reReconnectAttempt = 12,  // lParam: attempt number from 1
    // A recording could not be saved under its own name. lParam: const char16_t*, NUL-terminated UTF-16
    // path under which its audio was kept instead, or 0 when it could not be kept (texts:
    // "Radio_RecordingKeptAs_Text" followed by the path, or "Radio_RecordingLost_Text").
    reRecordingSaveFailed = 13,
};

enum TRadioStreamErrorType : std::uint8_t
{
    seNoInternet = 0,
    seStationUnavailable = 1,
    seBitrateUnavailable = 2,
    seReconnectionFailed = 3,
    seConnectionLost = 4,
    seNoPlaylist = 5,       // the stream server has no playlist for the station
    sePlaylistTooLarge = 6, // the playlist is larger than any real one (64 KiB)
    seNoAudio = 7,          // the server answered but sent no audio that can be played
    seTimeout = 8,          // connecting took too long
};

enum TAudioFileEventType : std::uint8_t
{
    fePlaying = 0,  // lParam: const char16_t*, NUL-terminated UTF-16 file path
    feStopped = 1,  // lParam: 0
    feFinished = 2, // lParam: 0
};

enum TPlayQueryStringIDType : std::uint8_t
{
    pqStationEncodedID = 0,
    pqStreamURL = 1,
};

// The play request carried by reQueryPlay: a catalogue station's encoded identifier or a user
// station's stream address (8-bit text, UTF-8 here).
struct TPlayQueryRecord
{
    TPlayQueryStringIDType IDType = pqStationEncodedID;
    QByteArray StringID;
};

TPlayQueryRecord MakePlayQueryRecord(TPlayQueryStringIDType idType, const QByteArray& stringID);

// Readers of a message's argument as it reaches a handler. Pointers in lParam are valid only while
// the handler runs; these copy what they read.
TPlayQueryRecord GetPlayQueryRecord(const TMessage& message);
QByteArray GetMessageAnsiString(const TMessage& message);
QString GetMessageString(const TMessage& message);
std::int32_t GetMessageInteger(const TMessage& message);
void* GetMessagePointer(const TMessage& message);

// The localization key of a playback error's text.
QString GetRadioStreamErrorTextKey(TRadioStreamErrorType error);

// A playback or file event as one line of text: its name and argument ("reTitleChanged Artist - Title",
// "reError seNoInternet", "reQueryPlay pqStreamURL http://...", "fePlaying /path"); for logs and the
// windowless front end. Texts from outside (titles, addresses, paths) lose their control characters, so
// a line never carries a line break or a terminal's escape sequence. Call while the handler runs
// (pointers in lParam are read).
QString DescribeEventMessage(const TMessage& message);
