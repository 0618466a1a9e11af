#include <cstdlib>

#include <gtest/gtest.h>

#include "core/ProcessMemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KOLVENA_SANITIZED_ALLOCATOR
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KOLVENA_SANITIZED_ALLOCATOR
#endif

namespace {

#if defined(__GLIBC__) && !defined(KOLVENA_SANITIZED_ALLOCATOR)
// Whether a block of that size, allocated after a larger one was freed, has a mapping of its own (and so
// goes back to the system when freed) rather than pages of the heap.
bool BlockAfterALargerOneIsMapped(std::size_t bytes)
{
    // Volatile, or the compiler drops allocations whose blocks are never used.
    void* volatile larger = std::malloc(8 * 1024 * 1024);
    std::free(larger);
    const std::size_t mappedBefore = mallinfo2().hblks;
    void* volatile block = std::malloc(bytes);
    const bool mapped = mallinfo2().hblks > mappedBefore;
    std::free(block);
    return mapped;
}

TEST(ProcessMemory, TrackSizedBlocksStayOutOfTheHeapAfterLargerOnes)
{
    KeepLargeBlocksOutOfTheHeap();
    // Sizes of saved tracks: a few seconds, a four-minute track at 128 kbps, a long one at 320 kbps.
    for (const std::size_t bytes : {std::size_t(160) * 1024, std::size_t(3840) * 1024, std::size_t(7) << 20})
        EXPECT_TRUE(BlockAfterALargerOneIsMapped(bytes)) << bytes;
}
#else
TEST(ProcessMemory, TrackSizedBlocksStayOutOfTheHeapAfterLargerOnes)
{
    GTEST_SKIP() << "the sanitizers' allocators keep their own mappings";
}
#endif

} // namespace
