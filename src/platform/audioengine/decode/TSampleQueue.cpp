/*
 * A fixed ring of stereo frames: FHead and FCount locate the queued frames modulo FCapacity.
 * Pushes block on FSpace until the ring is at most half full, and pops, clears and aborts wake
 * them. FGeneration counts clears, so a push or MarkEnd carrying an older generation is dropped.
 * Pop reports the end only once the ring is empty after a current MarkEnd.
 */
#include "platform/audioengine/decode/TSampleQueue.h"

#include <algorithm>

#include "platform/audioengine/TAudioTypes.h"

TSampleQueue::TSampleQueue(std::size_t CapacityFrames)
    : FRing(CapacityFrames * EngineChannels), FCapacity(CapacityFrames)
{}

std::uint64_t TSampleQueue::Generation() const
{
    std::lock_guard lock(FLock);
    return FGeneration;
}

bool TSampleQueue::Push(const float* Samples, std::size_t Frames, std::uint64_t Generation)
{
    // Splitting a block into parts of half the capacity lets it pass through a ring smaller than
    // itself. Capacity 4096 and 10000 frames gives four parts of 2048 and a last part of 1808.
    const std::size_t part = std::max<std::size_t>(1, FCapacity / 2);
    for (std::size_t done = 0; done < Frames; done += part) {
        if (!PushPart(Samples + done * EngineChannels, std::min(part, Frames - done), Generation)) {
            return false;
        }
    }
    return true;
}

bool TSampleQueue::PushPart(const float* Samples, std::size_t Frames, std::uint64_t Generation)
{
    std::unique_lock lock(FLock);
    // A woken push waits for FCount <= FCapacity / 2, which leaves room for any part of at most
    // half the capacity, even when the capacity is odd.
    if (FCapacity - FCount < Frames) {
        FSpace.wait(lock, [&] { return FAborted || Generation != FGeneration || FCount <= FCapacity / 2; });
    }
    // A clear or an abort also ends the wait, so the check is repeated here before anything is
    // copied.
    if (FAborted || Generation != FGeneration) {
        return false;
    }
    for (std::size_t i = 0; i < Frames; ++i) {
        // Frames go after the queued ones, wrapping around: head 4000, count 90, capacity 4096
        // puts frame 10 in slot (4000+90+10)%4096 = 4.
        const std::size_t slot = (FHead + FCount + i) % FCapacity;
        std::copy_n(Samples + i * EngineChannels, EngineChannels, FRing.begin() + slot * EngineChannels);
    }
    FCount += Frames;
    return true;
}

void TSampleQueue::MarkEnd(std::uint64_t Generation)
{
    std::lock_guard lock(FLock);
    if (Generation == FGeneration) {
        FEndMarked = true;
    }
}

TSampleQueue::TPopResult TSampleQueue::Pop(float* Samples, std::size_t Frames)
{
    TPopResult result;
    bool wake = false;
    {
        std::lock_guard lock(FLock);
        // Never waits: it takes what is queued, possibly nothing, and the caller deals with a
        // short read.
        result.FFrames = std::min(Frames, FCount);
        for (std::size_t i = 0; i < result.FFrames; ++i) {
            const std::size_t slot = (FHead + i) % FCapacity;
            std::copy_n(FRing.begin() + slot * EngineChannels, EngineChannels, Samples + i * EngineChannels);
        }
        FHead = (FHead + result.FFrames) % FCapacity;
        FCount -= result.FFrames;
        result.FAtEnd = FCount == 0 && FEndMarked;
        // Wakes pushers only at the same half-full threshold their wait tests. The notify happens
        // outside the lock, so a woken pusher does not block on it at once.
        wake = FCount <= FCapacity / 2 && result.FFrames > 0;
    }
    if (wake) {
        FSpace.notify_all();
    }
    return result;
}

std::size_t TSampleQueue::Frames() const
{
    std::lock_guard lock(FLock);
    return FCount;
}

bool TSampleQueue::EndMarked() const
{
    std::lock_guard lock(FLock);
    return FEndMarked;
}

void TSampleQueue::Clear()
{
    {
        std::lock_guard lock(FLock);
        FHead = 0;
        FCount = 0;
        FEndMarked = false;
        // Bumping the generation makes every push begun before the clear fail, including one
        // blocked now, which the notify below wakes.
        ++FGeneration;
    }
    FSpace.notify_all();
}

void TSampleQueue::Abort()
{
    {
        std::lock_guard lock(FLock);
        FAborted = true;
    }
    FSpace.notify_all();
}
