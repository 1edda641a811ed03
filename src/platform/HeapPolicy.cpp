#include "platform/HeapPolicy.h"

// Included for every C library: it is what defines __GLIBC__.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace nivaro {

bool tuneHeapForLargePages()
{
#if defined(__GLIBC__)
    // A rewritten page passes through several buffers of its own size (the
    // markup, the text of a cut, the serialized result), each at twice the
    // page's size in UTF-16. glibc serves every allocation above its mmap
    // threshold (at most 32 MiB even when it adapts) with a fresh mapping and
    // unmaps it at free, so on a big page every such buffer is new kernel
    // memory: each of its pages is faulted in and zeroed again, and time per
    // megabyte grows with the page although the work does not. Serving them
    // from the heap, and keeping freed memory there, lets the next buffer of
    // the same size reuse pages the process already holds.
    bool applied = mallopt(M_MMAP_MAX, 0) == 1;
    // Give memory back to the system only when a large amount lies free at the
    // top of the heap: more than the buffers of a very big page need.
    applied = mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024) == 1 && applied;
    // Grow the heap in steps large enough that a growing buffer does not ask
    // the kernel for a little more at every reallocation.
    applied = mallopt(M_TOP_PAD, 16 * 1024 * 1024) == 1 && applied;
    return applied;
#else
    return false;
#endif
}

} // namespace nivaro
