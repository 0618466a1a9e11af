#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

// Bounded queue of decoded frames (interleaved stereo floats) between a channel's decoder thread, which
// pushes and may block, and the mixer thread, which pops and never blocks.
//
// Clear (a seek) drops the queued frames and every block decoded before it: a push carries the
// generation read when its block was decoded and is dropped when the queue has been cleared since.
// Shared between the decoder thread, the mixer thread and the callers of seek/free; every field is
// guarded by FLock.
class TSampleQueue
{
public:
    struct TPopResult
    {
        std::size_t FFrames = 0;
        bool FAtEnd = false; // the queue is empty and the decoder marked the end of the data
    };

    explicit TSampleQueue(std::size_t CapacityFrames);

    std::uint64_t Generation() const;
    // Blocks while there is no room; a blocked push waits until the queue is half empty. Returns false
    // when the queue was aborted, or cleared since Generation was read (the block is then dropped).
    bool Push(const float* Samples, std::size_t Frames, std::uint64_t Generation);
    void MarkEnd(std::uint64_t Generation);
    TPopResult Pop(float* Samples, std::size_t Frames);
    std::size_t Frames() const;
    bool EndMarked() const;
    void Clear();
    // Wakes a blocked push for good: every later push fails.
    void Abort();

private:
    bool PushPart(const float* Samples, std::size_t Frames, std::uint64_t Generation);

    mutable std::mutex FLock;
    std::condition_variable FSpace;
    std::vector<float> FRing;
    std::size_t FCapacity;
    std::size_t FHead = 0; // first queued frame
    std::size_t FCount = 0;
    std::uint64_t FGeneration = 0;
    bool FEndMarked = false;
    bool FAborted = false;
};
