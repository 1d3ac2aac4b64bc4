// Windows (and any C library without glibc's sliding threshold): the system heap gives
// blocks above about 512 KB an allocation of their own and releases it when they are
// freed, so there is nothing to set.

#include "platform/memory/Heap.h"

namespace platform {

void returnLargeBlocksToSystem() {}

void giveBackFreedMemory() {}

} // namespace platform
