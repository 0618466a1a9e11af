/*
 * Tests the skin's picture lookups. Every listed picture must load at its listed size, and icons
 * must give opaque-centred pixmaps at each size used. TrayPicture picks a picture by state index,
 * and state animations must be endlessly looping 11x11 movies drawn on their row's background.
 * Unknown names give a null pixmap or icon, and no movie.
 */
#include "platform/skin/TSkinPictures.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QMovie>

namespace {

TEST(TSkinPictures, EveryNamedPictureIsThereAtItsSize)
{
    // SkinPictures lists each picture's name and expected width and height. An ASSERT ends the
    // whole test at the first missing picture, since its size cannot be compared.
    for (const TSkinPictureInfo& picture : SkinPictures()) {
        const QPixmap pixmap = SkinPixmap(QString::fromLatin1(picture.Name));
        ASSERT_FALSE(pixmap.isNull()) << picture.Name;
        EXPECT_EQ(pixmap.size(), QSize(picture.Width, picture.Height)) << picture.Name;
    }
}

TEST(TSkinPictures, IconsHaveEverySize)
{
    const struct
    {
        const char* Name;
        QList<int> Sizes;
    } cases[] = {
        {"DefaultIcon", {16, 24, 32, 48, 64, 128, 256}},
        {"PlayingIcon", {16, 24, 32, 48, 64, 128, 256}},
        {"RecordingIcon", {16, 24, 32, 48, 64, 128, 256}},
        {"TrayIdle", {16, 22, 24, 32}},
        {"TrayPlaying", {16, 22, 24, 32}},
        {"TrayRecording", {16, 22, 24, 32}},
    };
    for (const auto& c : cases) {
        const QIcon icon = SkinIcon(QString::fromLatin1(c.Name));
        for (int size : c.Sizes) {
            // An icon may scale to the requested size. The test demands the exact square size and
            // a non-transparent centre pixel, so the picture is not blank at that size.
            const QPixmap pixmap = icon.pixmap(size, size);
            EXPECT_EQ(pixmap.size(), QSize(size, size)) << c.Name << " " << size;
            EXPECT_GT(qAlpha(pixmap.toImage().pixel(size / 2, size / 2)), 0) << c.Name << " " << size;
        }
    }
}

TEST(TSkinPictures, TheTrayPicturesDifferByState)
{
    // States 0, 1 and 2 are idle, playing and recording, and neighbouring states must look
    // different.
    const QImage idle = TrayPicture(0).pixmap(16, 16).toImage();
    const QImage playing = TrayPicture(1).pixmap(16, 16).toImage();
    const QImage recording = TrayPicture(2).pixmap(16, 16).toImage();
    EXPECT_NE(idle, playing);
    EXPECT_NE(playing, recording);
    // Indices outside 0..2, above or below, fall back to the idle picture.
    EXPECT_EQ(TrayPicture(3).pixmap(16, 16).toImage(), idle);
    EXPECT_EQ(TrayPicture(-1).pixmap(16, 16).toImage(), idle);
}

struct TAnimationCase
{
    const char* Name;
    QColor Background;
    bool Blinks;
};

TEST(TSkinPictures, StateAnimationsLoopOverElevenByElevenFramesOnTheirRowColour)
{
    const TAnimationCase cases[] = {
        {"PlayingPicture", QColor(12, 20, 23), false},
        {"PlayingSelectedPicture", QColor(39, 49, 52), false},
        {"RecPicture", QColor(12, 20, 23), true},
        {"RecSelectedPicture", QColor(39, 49, 52), true},
    };
    for (const TAnimationCase& c : cases) {
        // Created without a parent, so the test deletes each movie itself at the end of its case.
        QMovie* movie = SkinMovie(QString::fromLatin1(c.Name), nullptr);
        ASSERT_NE(movie, nullptr) << c.Name;
        ASSERT_TRUE(movie->isValid()) << c.Name;
        // In QMovie, a loop count of -1 means the animation repeats forever.
        EXPECT_EQ(movie->loopCount(), -1) << c.Name;
        ASSERT_GT(movie->frameCount(), 1) << c.Name;
        int brightest = 0;
        int darkest = 255;
        QList<QImage> frames;
        for (int i = 0; i < movie->frameCount(); ++i) {
            // Each frame is visited in turn. Its corner (0, 0) must be the row's background
            // colour, and (5, 5) is the centre of the 11x11 frame.
            ASSERT_TRUE(movie->jumpToFrame(i)) << c.Name << " " << i;
            const QImage frame = movie->currentImage();
            ASSERT_EQ(frame.size(), QSize(11, 11)) << c.Name;
            EXPECT_EQ(frame.pixelColor(0, 0), c.Background) << c.Name << " " << i;
            const int centre = qGray(frame.pixel(5, 5));
            brightest = std::max(brightest, centre);
            darkest = std::min(darkest, centre);
            frames << frame;
        }
        // The count of frames equal to the first one matches the frame total only if no frame
        // differs, that is, the animation never moves.
        EXPECT_NE(frames.count(frames.first()), frames.size()) << c.Name << " does not move";
        if (c.Blinks) {
            // A blinking animation's centre grey level must swing by more than 60 of 255 between
            // its brightest and darkest frames.
            EXPECT_GT(brightest - darkest, 60) << c.Name;
        }
        delete movie;
    }
}

TEST(TSkinPictures, UnknownNamesGiveNothing)
{
    EXPECT_TRUE(SkinPixmap(QStringLiteral("NoSuchPicture")).isNull());
    EXPECT_TRUE(SkinIcon(QStringLiteral("NoSuchPicture")).isNull());
    // DefaultIcon is a still picture, so asking for it as a movie gives null.
    EXPECT_EQ(SkinMovie(QStringLiteral("DefaultIcon"), nullptr), nullptr);
}

} // namespace
