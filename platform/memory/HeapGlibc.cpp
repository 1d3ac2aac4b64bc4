// GNU C library: a fixed size from which blocks get mappings of their own.
//
// By default the allocator raises that size to the largest mapped block freed so far
// (up to 32 MB), and the size at which it gives the top of a heap back to twice that. After
// the first overlay had freed its 4 MB pictures, the next ones were carved out of the
// heaps (among them the arena of Qt's X event thread, which reads the screen grab's
// reply) and stayed there freed: some 8 MB more resident after a reminder than before it.
// A fixed threshold also keeps the trim threshold at its default.

#include "platform/memory/Heap.h"

#include <malloc.h>

namespace platform {

namespace {
// Above what the program keeps of its own (the largest, the About window's picture, is
// about 340 KB) and well below a screenful of pixels.
constexpr int kOwnMappingFrom = 512 * 1024;
} // namespace

void returnLargeBlocksToSystem()
{
    mallopt(M_MMAP_THRESHOLD, kOwnMappingFrom);
}

void giveBackFreedMemory()
{
    malloc_trim(0);
}

} // namespace platform
