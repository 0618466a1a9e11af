/*
 * Drives one tray icon through a fixed sequence of radio-stream and audio-file messages and checks
 * its tooltip and icon index after each step. All steps share that icon, so each expectation
 * depends on the steps before it.
 */
#include "ui/controls/TLumetraTrayIconUnit.h"

#include <gtest/gtest.h>

#include "core/LumetraMessages.h"

namespace {

struct TTrayCase
{
    std::uint32_t Msg;
    WPARAM Code;
    QString Argument;
    QString Hint;
    int Picture;
};

TEST(TLumetraTrayIcon, PictureAndHintFollowTheEvents)
{
    TLumetraTrayIcon tray({}, nullptr);
    EXPECT_EQ(tray.IconIndex(), 0);
    EXPECT_EQ(tray.toolTip(), "Kolvena");
    // The title set by a stream persists through recording, buffering and the end of recording
    // until the stream stops. A playing file's hint is its file name without folder and last
    // extension, and either kind of stop brings back "Kolvena" with icon 0.
    const TTrayCase steps[] = {
        {WM_RADIO_STREAM_EVENT, reTitleChanged, QString::fromUtf8("Исполнитель - Песня"),
         QString::fromUtf8("Исполнитель - Песня"), 0},
        {WM_RADIO_STREAM_EVENT, reRecordingStart, "3", QString::fromUtf8("Исполнитель - Песня"), 2},
        {WM_RADIO_STREAM_EVENT, reRecordingEnd, {}, QString::fromUtf8("Исполнитель - Песня"), 1},
        {WM_RADIO_STREAM_EVENT, reBuffering, "50", QString::fromUtf8("Исполнитель - Песня"), 1},
        {WM_RADIO_STREAM_EVENT, reStopped, {}, "Kolvena", 0},
        {WM_AUDIO_FILE_EVENT, fePlaying, "/music/Kolvena/Band - Song.2024.mp3", "Band - Song.2024", 1},
        {WM_AUDIO_FILE_EVENT, feFinished, {}, "Band - Song.2024", 1},
        {WM_AUDIO_FILE_EVENT, feStopped, {}, "Kolvena", 0},
    };
    for (const TTrayCase& step : steps) {
        // The steps have no names, so a failure is labelled with the step's expected hint.
        SCOPED_TRACE(step.Hint.toStdString());
        const QByteArray utf8 = step.Argument.toUtf8();
        const std::u16string utf16 = step.Argument.toStdU16String();
        TMessage message{step.Msg, step.Code, 0, 0};
        // Each message gets its argument in a different form. A file event gets a UTF-16 pointer
        // and a title change a UTF-8 pointer. Any other message gets the text parsed as a number,
        // which is 0 for empty text. Both buffers live until the end of the iteration, after
        // HandleMessage returns.
        if (step.Msg == WM_AUDIO_FILE_EVENT)
            message.LParam = reinterpret_cast<LPARAM>(utf16.c_str());
        else if (step.Code == reTitleChanged)
            message.LParam = reinterpret_cast<LPARAM>(utf8.constData());
        else
            message.LParam = step.Argument.toInt();
        tray.HandleMessage(message);
        EXPECT_EQ(tray.toolTip(), step.Hint);
        EXPECT_EQ(tray.IconIndex(), step.Picture);
    }
}

} // namespace
