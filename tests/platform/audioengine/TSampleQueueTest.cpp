/*
 * Exercises TSampleQueue, a ring of interleaved frames with a fixed capacity that one side pushes
 * into and the other pops from. Each Push and MarkEnd carries the generation read from
 * Generation(). After Clear, calls carrying an earlier generation are refused. Push blocks while
 * the ring lacks room, and it returns once room frees or when Clear or Abort wakes it.
 */
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/audioengine/TAudioTypes.h"
#include "platform/audioengine/decode/TSampleQueue.h"

namespace {

// Count frames of EngineChannels samples each, all set to Value, laid out in the interleaved form
// Push takes.
std::vector<float> Frames(std::size_t Count, float Value)
{
    return std::vector<float>(Count * EngineChannels, Value);
}

} // namespace

TEST(TSampleQueue, PopsFramesInOrderAcrossTheRingsEdge)
{
    TSampleQueue queue(8);
    std::vector<float> out(16);
    // With a capacity of 8, pushing 6 and popping 5 leaves 1 frame near the end of the ring. The
    // next 6 frames then wrap past the edge, so 7 frames are there to pop.
    ASSERT_TRUE(queue.Push(Frames(6, 1.0f).data(), 6, queue.Generation()));
    EXPECT_EQ(queue.Pop(out.data(), 5).FFrames, 5u);
    ASSERT_TRUE(queue.Push(Frames(6, 2.0f).data(), 6, queue.Generation()));
    const auto popped = queue.Pop(out.data(), 8);
    ASSERT_EQ(popped.FFrames, 7u);
    // These indexes assume two samples per frame: out[0] is the frame left from the first push,
    // and out[2] through out[13] are the six frames of the second push.
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[2], 2.0f);
    EXPECT_EQ(out[13], 2.0f);
    // MarkEnd was never called, so the end flag stays false.
    EXPECT_FALSE(popped.FAtEnd);
}

TEST(TSampleQueue, EndIsReportedOnlyWhenTheLastFrameIsPopped)
{
    TSampleQueue queue(8);
    std::vector<float> out(16);
    queue.Push(Frames(3, 1.0f).data(), 3, queue.Generation());
    // Three frames are followed by the end mark. The first pop takes 2 and leaves 1, so only the
    // second pop, which drains the last frame, reports the end.
    queue.MarkEnd(queue.Generation());
    EXPECT_FALSE(queue.Pop(out.data(), 2).FAtEnd);
    EXPECT_TRUE(queue.Pop(out.data(), 2).FAtEnd);
}

TEST(TSampleQueue, ClearDropsBlocksDecodedBeforeIt)
{
    TSampleQueue queue(8);
    const auto before = queue.Generation();
    queue.Push(Frames(2, 1.0f).data(), 2, before);
    queue.Clear();
    // A push with the generation read before Clear returns false and adds nothing, and the
    // matching MarkEnd is ignored too.
    EXPECT_FALSE(queue.Push(Frames(2, 1.0f).data(), 2, before));
    queue.MarkEnd(before);
    EXPECT_EQ(queue.Frames(), 0u);
    EXPECT_FALSE(queue.EndMarked());
}

TEST(TSampleQueue, BlockedPushWakesWhenClearedOrAborted)
{
    // Runs once with Clear and once with Abort, each time on a queue that holds its full 4 frames,
    // so the second push has to wait.
    for (const bool abort : {false, true}) {
        TSampleQueue queue(4);
        const auto generation = queue.Generation();
        queue.Push(Frames(4, 1.0f).data(), 4, generation);
        std::atomic<int> result{-1};
        std::thread pusher([&] { result = queue.Push(Frames(2, 1.0f).data(), 2, generation) ? 1 : 0; });
        // The sleep gives the pusher time to block; a result still at -1 shows Push has not
        // returned.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(result, -1);
        abort ? queue.Abort() : queue.Clear();
        pusher.join();
        // A push woken by Clear or Abort returns false instead of adding its frames.
        EXPECT_EQ(result, 0);
    }
}

TEST(TSampleQueue, BlockedPushResumesOnceHalfIsPlayed)
{
    TSampleQueue queue(4);
    std::vector<float> out(8);
    queue.Push(Frames(4, 1.0f).data(), 4, queue.Generation());
    // The ring is full, so this push waits. Popping 2 of the 4 frames frees half the ring, the 2
    // new frames then fit, and 4 frames remain.
    std::thread pusher([&] { EXPECT_TRUE(queue.Push(Frames(2, 2.0f).data(), 2, queue.Generation())); });
    queue.Pop(out.data(), 2);
    pusher.join();
    EXPECT_EQ(queue.Frames(), 4u);
}
