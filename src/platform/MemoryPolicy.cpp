// The allocator's settings, through glibc's mallopt.
#include "platform/MemoryPolicy.h"

#include <malloc.h>

namespace MemoryPolicy {

void returnLargeBlocksWhenFreed()
{
    // A fixed threshold also keeps the C library from moving it.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
}

void releaseFreePages()
{
    malloc_trim(0);
}

} // namespace MemoryPolicy
