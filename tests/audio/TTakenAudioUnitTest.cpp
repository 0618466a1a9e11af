/*
 * Checks that TTakenAudio gives back its bytes whether it is built from a file or from a
 * QByteArray, that pieces chosen with Keep still read back after a move, and that every empty
 * source gives an empty object.
 */
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <QTemporaryFile>

#include "audio/TTakenAudioUnit.h"

namespace {

std::unique_ptr<QFile> FileWith(const QByteArray& Bytes)
{
    // The file is flushed so its bytes are written before TTakenAudio takes it, and returning it
    // as a QFile pointer hands ownership over.
    auto file = std::make_unique<QTemporaryFile>();
    EXPECT_TRUE(file->open());
    file->write(Bytes);
    file->flush();
    return file;
}

TEST(TTakenAudio, PiecesOfAMappedFileOrOfHeldBytesSurviveAMove)
{
    const QByteArray bytes = "0123456789abcdef";
    struct TCase
    {
        const char* Name;
        std::function<TTakenAudio()> Make;
    };
    const TCase cases[] = {
        {"mapped file", [&] { return TTakenAudio(FileWith(bytes)); }},
        {"held bytes", [&] { return TTakenAudio(QByteArray(bytes)); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTakenAudio taken = c.Make();
        EXPECT_EQ(taken.Whole(), bytes);
        EXPECT_EQ(taken.ToBytes(), bytes);
        // Keeps bytes 2..4 and 10..13, so the moved object holds 3 + 4 = 7 bytes, "234abcd".
        taken.Keep({taken.Whole().sliced(2, 3), taken.Whole().sliced(10, 4)});
        const TTakenAudio moved = std::move(taken);
        EXPECT_EQ(moved.Size(), 7);
        EXPECT_EQ(moved.ToBytes(), QByteArray("234abcd"));
    }
}

TEST(TTakenAudio, AnEmptyFileOrNothingIsEmpty)
{
    EXPECT_TRUE(TTakenAudio(FileWith({})).IsEmpty());
    EXPECT_TRUE(TTakenAudio().IsEmpty());
    EXPECT_TRUE(TTakenAudio(QByteArray()).IsEmpty());
    EXPECT_EQ(TTakenAudio().ToBytes(), QByteArray());
}

} // namespace
