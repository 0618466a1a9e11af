/*
 * Checks the message layer: the set message numbers, and getters that read a message's LParam as a
 * record pointer, an ANSI string, a UTF-16 string or an integer. It also checks the text key for
 * each stream error. DescribeEventMessage prints an event as its name, a space and its argument,
 * and is checked too.
 */
#include "core/LumetraMessages.h"

#include <gtest/gtest.h>

namespace {

TEST(LumetraMessages, MessageNumbers)
{
    // Pinned to exact values, so renumbering any message breaks this test.
    EXPECT_EQ(WM_RADIO_STREAM_EVENT, 1025u);
    EXPECT_EQ(WM_AUDIO_FILE_EVENT, 1026u);
    EXPECT_EQ(WM_SHOW_MAIN_FORM, 1027u);
    EXPECT_EQ(WM_LANGUAGE_CHANGED, 1028u);
}

TEST(LumetraMessages, GettersCopyTheArgument)
{
    const TPlayQueryRecord record = MakePlayQueryRecord(pqStreamURL, "http://radio.example/live");
    TMessage message{WM_RADIO_STREAM_EVENT, reQueryPlay, reinterpret_cast<LPARAM>(&record), 0};
    // The getter returns a value copy of the record the LParam points to.
    const TPlayQueryRecord copy = GetPlayQueryRecord(message);
    EXPECT_EQ(copy.IDType, pqStreamURL);
    EXPECT_EQ(copy.StringID, "http://radio.example/live");

    const char title[] = "Artist - Title";
    message.LParam = reinterpret_cast<LPARAM>(title);
    EXPECT_EQ(GetMessageAnsiString(message), "Artist - Title");

    const QString path = QString::fromUtf8("/музыка/трек.mp3");
    // The UTF-16 getter reads the QString's buffer, so Cyrillic text survives the round trip.
    message.LParam = reinterpret_cast<LPARAM>(path.utf16());
    EXPECT_EQ(GetMessageString(message), path);

    // An integer LParam is read back with its sign, and a zero LParam gives empty text from both
    // string getters.
    message.LParam = -1;
    EXPECT_EQ(GetMessageInteger(message), -1);
    message.LParam = 0;
    EXPECT_EQ(GetMessageAnsiString(message), "");
    EXPECT_EQ(GetMessageString(message), "");
}

TEST(LumetraMessages, ErrorTextKeys)
{
    EXPECT_EQ(GetRadioStreamErrorTextKey(seNoInternet), "Radio_NoInternet_Text");
    EXPECT_EQ(GetRadioStreamErrorTextKey(seStationUnavailable), "Radio_StationUnavailable_Text");
    EXPECT_EQ(GetRadioStreamErrorTextKey(seBitrateUnavailable), "Radio_BitrateUnavailable_Text");
    EXPECT_EQ(GetRadioStreamErrorTextKey(seReconnectionFailed), "Radio_ReconnectionFailed_Text");
    EXPECT_EQ(GetRadioStreamErrorTextKey(seConnectionLost), "Radio_ConnectionLost_Text");
    EXPECT_EQ(GetRadioStreamErrorTextKey(seNoPlaylist), "Radio_NoPlaylist_Text");
    EXPECT_EQ(GetRadioStreamErrorTextKey(sePlaylistTooLarge), "Radio_PlaylistTooLarge_Text");
    EXPECT_EQ(GetRadioStreamErrorTextKey(seNoAudio), "Radio_NoAudio_Text");
    EXPECT_EQ(GetRadioStreamErrorTextKey(seTimeout), "Radio_Timeout_Text");
}

// Titles and addresses come from servers; a printed line must not carry a server's line breaks or
// terminal escapes.
TEST(LumetraMessages, DescribedEventsCarryNoControlCharacters)
{
    // The line feed, escape, bell, tab and delete bytes must vanish, while the printable text
    // after an escape stays.
    const char title[] = "Artist\n - \x1b[2JTitle\a\t\x7f";
    const QString path = QStringLiteral("/music/Recording\r\n.mp3");
    const TPlayQueryRecord record = MakePlayQueryRecord(pqStreamURL, "http://radio.example/\x1b]0;x\a");
    const struct
    {
        TMessage Message;
        QString Line;
    } cases[] = {
        {{WM_RADIO_STREAM_EVENT, reTitleChanged, reinterpret_cast<LPARAM>(title), 0},
         "reTitleChanged Artist - [2JTitle"},
        {{WM_RADIO_STREAM_EVENT, reQueryPlay, reinterpret_cast<LPARAM>(&record), 0},
         "reQueryPlay pqStreamURL http://radio.example/]0;x"},
        {{WM_RADIO_STREAM_EVENT, reRecordingSaveFailed, reinterpret_cast<LPARAM>(path.utf16()), 0},
         "reRecordingSaveFailed /music/Recording.mp3"},
        {{WM_RADIO_STREAM_EVENT, reRecordingSaveFailed, 0, 0}, "reRecordingSaveFailed "},
        {{WM_AUDIO_FILE_EVENT, fePlaying, reinterpret_cast<LPARAM>(path.utf16()), 0},
         "fePlaying /music/Recording.mp3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DescribeEventMessage(c.Message), c.Line);
}

} // namespace
