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
    // Pages are parsed and rewritten on worker threads, and glibc gives each
    // thread that allocates at the same time as another an arena of its own,
    // each keeping freed memory up to the trim threshold below: a process
    // with a few busy threads kept that much several times over. One arena
    // serves all threads instead, so the memory kept for the next page is
    // one reserve whatever the number of threads. The threads rarely
    // allocate at the same moment (the interface waits while a page is
    // parsed), so sharing the arena's lock costs nothing measurable.
    applied = mallopt(M_ARENA_MAX, 1) == 1 && applied;
    // Give memory back to the system once more than this lies free at the
    // top of the heap: a page of a few MB reuses its predecessor's memory,
    // while after a very big page the process keeps no more than this.
    applied = mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024) == 1 && applied;
    // Grow the heap in steps large enough that a growing buffer does not ask
    // the kernel for a little more at every reallocation.
    applied = mallopt(M_TOP_PAD, 16 * 1024 * 1024) == 1 && applied;
    return applied;
#else
    return false;
#endif
}

} // namespace nivaro
