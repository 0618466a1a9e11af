#pragma once

// How the process's allocator treats large blocks.
//
// Recording takes a whole track out of the recording buffer into memory, saves it and frees it. The C
// library's allocator serves blocks of 128 KiB and more from their own mappings and unmaps them when
// freed, but by default it raises that threshold to the size of every such block freed (up to 32 MiB),
// after which blocks of a track's size come from the heap, which keeps their pages after they are
// freed. A player recording four-minute tracks held 15 MiB more that way. With the threshold fixed,
// every block of 128 KiB or more goes back to the system as soon as it is freed.
void KeepLargeBlocksOutOfTheHeap();
