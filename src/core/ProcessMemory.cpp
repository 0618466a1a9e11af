#include "core/ProcessMemory.h"

#include <cstdlib> // defines __GLIBC__ with the GNU C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void KeepLargeBlocksOutOfTheHeap()
{
#if defined(__GLIBC__)
    // Setting the threshold at all stops the allocator from raising it.
    constexpr int KLargeBlockBytes = 128 * 1024;
    mallopt(M_MMAP_THRESHOLD, KLargeBlockBytes);
#endif
}
