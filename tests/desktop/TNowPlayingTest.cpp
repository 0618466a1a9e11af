/*
 * Unit tests for splitting a stream title and for TNowPlaying. TNowPlaying folds radio and file
 * events, given as TMessage records, into what a now-playing display shows. Apply returns true
 * only when that state changed, which the tests check for both events that matter and events that
 * don't.
 */
#include "desktop/TNowPlaying.h"

#include <gtest/gtest.h>

#include "core/LumetraMessages.h"

namespace {

TEST(TTrackTitle, SplitsArtistFromTitleAtTheFirstSeparator)
{
    // Spaces around the first " - " are trimmed. "AC-DC" has no spaced separator, so it stays
    // whole. When a separator has an empty side, there is no artist and the trimmed text becomes
    // the whole title.
    const struct
    {
        QString StreamTitle;
        QString Artist;
        QString Title;
    } cases[] = {
        {QStringLiteral("Artist - Title"), QStringLiteral("Artist"), QStringLiteral("Title")},
        {QStringLiteral("A - B - C"), QStringLiteral("A"), QStringLiteral("B - C")},
        {QStringLiteral("  Кино  -  Группа крови "), QStringLiteral("Кино"), QStringLiteral("Группа крови")},
        {QStringLiteral("Title only"), {}, QStringLiteral("Title only")},
        {QStringLiteral("AC-DC"), {}, QStringLiteral("AC-DC")},
        {QStringLiteral(" - Title"), {}, QStringLiteral("- Title")},
        {QStringLiteral("Artist - "), {}, QStringLiteral("Artist -")},
        {QString(), {}, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.StreamTitle.toStdString());
        const TTrackTitle track = TTrackTitle::FromStreamTitle(c.StreamTitle);
        EXPECT_EQ(track.Artist, c.Artist);
        EXPECT_EQ(track.Title, c.Title);
    }
}

// Builds a radio stream event from the message id, the event and its argument, in that order.
TMessage StreamEvent(TRadioStreamEventType event, LPARAM argument = 0)
{
    return {WM_RADIO_STREAM_EVENT, event, argument, 0};
}

// A play request starts a track with its address, every title starts another, the stop clears it all; a
// file plays under its name.
TEST(TNowPlaying, FollowsRequestsTitlesStopsAndFiles)
{
    TNowPlaying nowPlaying;
    const TPlayQueryRecord query = MakePlayQueryRecord(pqStreamURL, "http://radio.example/live");
    // The argument is a pointer to the query record, so the record must stay alive while Apply
    // runs.
    ASSERT_TRUE(nowPlaying.Apply(StreamEvent(reQueryPlay, reinterpret_cast<LPARAM>(&query))));
    EXPECT_TRUE(nowPlaying.IsPlaying());
    EXPECT_EQ(nowPlaying.Url(), QStringLiteral("http://radio.example/live"));
    const std::uint32_t requested = nowPlaying.TrackNumber();

    const QByteArray title = QStringLiteral("Кино - Звезда").toUtf8();
    ASSERT_TRUE(nowPlaying.Apply(StreamEvent(reTitleChanged, reinterpret_cast<LPARAM>(title.constData()))));
    EXPECT_EQ(nowPlaying.StreamTitle(), QStringLiteral("Кино - Звезда"));
    // A new title starts a new track number, so a listener sees a new track.
    EXPECT_NE(nowPlaying.TrackNumber(), requested);
    // Buffering changes nothing that is shown, so Apply reports no change.
    EXPECT_FALSE(nowPlaying.Apply(StreamEvent(reBuffering, 50)));

    ASSERT_TRUE(nowPlaying.Apply(StreamEvent(reStopped)));
    EXPECT_FALSE(nowPlaying.IsPlaying());
    EXPECT_TRUE(nowPlaying.StreamTitle().isEmpty());
    EXPECT_TRUE(nowPlaying.Url().isEmpty());
    EXPECT_FALSE(nowPlaying.Apply(StreamEvent(reStopped))) << "a second stop changes nothing";

    // The file path is passed as a UTF-16 pointer. The title becomes the file's base name, and the
    // url becomes a percent-encoded file URL.
    const QString path = QStringLiteral("/music/Kolvena/Radio/A - B.mp3");
    ASSERT_TRUE(
        nowPlaying.Apply({WM_AUDIO_FILE_EVENT, fePlaying, reinterpret_cast<LPARAM>(path.utf16()), 0}));
    EXPECT_EQ(nowPlaying.StreamTitle(), QStringLiteral("A - B"));
    EXPECT_EQ(nowPlaying.Url(), QStringLiteral("file:///music/Kolvena/Radio/A%20-%20B.mp3"));
    ASSERT_TRUE(nowPlaying.Apply({WM_AUDIO_FILE_EVENT, feStopped, 0, 0}));
    EXPECT_FALSE(nowPlaying.IsPlaying());
}

} // namespace
