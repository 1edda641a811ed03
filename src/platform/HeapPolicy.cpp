#include "platform/HeapPolicy.h"

// Included for every C library: it is what defines __GLIBC__.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace nivaro {

namespace {

constexpr std::size_t MiB = std::size_t(1) << 20;
constexpr std::size_t TrimThreshold = 128 * MiB;
constexpr std::size_t TopPad = 16 * MiB;
// Huge pages make a parse some tenth faster where the kernel has them free;
// where it must first compact memory to make them, a room of many hundred
// megabytes waits seconds for them. So a room has huge pages only at its
// start, enough for a page of several megabytes.
constexpr std::uintptr_t HugeRoom = 96 * MiB;

std::atomic<bool> heapTuned { false };

#if defined(__GLIBC__)
// The rooms alive, in bytes. While there are any, the heap's trim threshold
// is raised by as much: a freed room lies at the heap's top, and under the
// plain threshold the heap would give it back to the system at once. Once
// the last one ends, the threshold is the plain one again and what lies free
// above it goes back.
std::mutex roomsLock;
std::size_t roomsHeld = 0;
// Whether the rooms alive since the heap last gave memory back took more
// than its reserve holds: their memory would then stay with the process.
bool roomsPastReserve = false;
constexpr std::size_t Reserve = TrimThreshold - 2 * TopPad;
constexpr std::size_t MostHeld = std::size_t(INT_MAX) - TrimThreshold;

void setTrimThreshold(std::size_t extra)
{
    mallopt(M_TRIM_THRESHOLD, int(TrimThreshold + extra));
}
#endif

} // namespace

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
    applied = mallopt(M_TRIM_THRESHOLD, int(TrimThreshold)) == 1 && applied;
    // Grow the heap in steps large enough that a growing buffer does not ask
    // the kernel for a little more at every reallocation.
    applied = mallopt(M_TOP_PAD, int(TopPad)) == 1 && applied;
    heapTuned = applied;
    return applied;
#else
    return false;
#endif
}

std::size_t HeapRoom::smallestRoom()
{
    return 8 * MiB;
}

std::size_t HeapRoom::largestRoom()
{
    return 1024 * MiB;
}

HeapRoom::HeapRoom(std::size_t bytes)
{
#if defined(__GLIBC__) && defined(__linux__) && defined(MADV_POPULATE_WRITE)
    if (!heapTuned || bytes < smallestRoom())
        return;
    bytes = std::min(bytes, largestRoom());
    {
        const std::lock_guard<std::mutex> hold(roomsLock);
        bytes = std::min(bytes, MostHeld - roomsHeld);
        if (bytes < smallestRoom())
            return;
        roomsHeld += bytes;
        roomsPastReserve = roomsPastReserve || roomsHeld > Reserve;
        m_held = bytes;
        setTrimThreshold(roomsHeld);
    }
    // Huge pages where whole ones fit, memory pages at the room's two ends;
    // past the first HugeRoom, memory pages only.
    constexpr std::uintptr_t HugePage = 2 * MiB;
    const auto pageSize = std::uintptr_t(sysconf(_SC_PAGESIZE));
    void* block = std::malloc(bytes);
    if (!block) {
        release();
        return;
    }
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t begin = (start + pageSize - 1) & ~(pageSize - 1);
    const std::uintptr_t end = (start + bytes) & ~(pageSize - 1);
    const std::uintptr_t hugeBegin = (start + HugePage - 1) & ~(HugePage - 1);
    const std::uintptr_t hugeEnd = std::min((start + bytes) & ~(HugePage - 1), hugeBegin + HugeRoom);
    if (hugeEnd > hugeBegin)
        madvise(reinterpret_cast<void*>(hugeBegin), hugeEnd - hugeBegin, MADV_HUGEPAGE);
    // The block lay at the heap's top (nothing freed was large enough to
    // hold it) or in freed memory the process holds already: freed, it is
    // the room the next allocations are cut from.
    std::free(block);
    // A kernel older than the advice to fault in (Linux 5.14) refuses it:
    // then there is no room, and no thread.
    if (end <= begin || madvise(reinterpret_cast<void*>(begin), std::size_t(pageSize), MADV_POPULATE_WRITE) != 0) {
        release();
        return;
    }
    m_bytes = end - begin;
    // Faulting in changes no byte, so the allocations made in the room
    // meanwhile are safe; a page an allocation reaches first is faulted in
    // by its writer, as without the room. In steps from the room's start,
    // where the allocations begin.
    m_filler = std::thread([this, begin, end] {
        for (std::uintptr_t at = begin; at < end && !m_stop.load(std::memory_order_relaxed);) {
            const std::uintptr_t next = std::min(end, (at + HugePage) & ~(HugePage - 1));
            if (madvise(reinterpret_cast<void*>(at), next - at, MADV_POPULATE_WRITE) != 0)
                return;
            at = next;
        }
    });
#else
    (void)bytes;
#endif
}

void HeapRoom::wait()
{
    if (m_filler.joinable())
        m_filler.join();
}

HeapRoom::~HeapRoom()
{
    // What is not faulted in yet is left: the allocations it was made for
    // are done (or the parse was abandoned at its time limit, which must not
    // wait for the room).
    m_stop = true;
    if (m_filler.joinable())
        m_filler.join();
    release();
}

void HeapRoom::release()
{
#if defined(__GLIBC__)
    if (m_held == 0)
        return;
    const std::lock_guard<std::mutex> hold(roomsLock);
    roomsHeld -= m_held;
    m_held = 0;
    setTrimThreshold(roomsHeld);
    // After a page bigger than the reserve, what its parse freed lies at the
    // heap's top or in its middle: all but the reserve goes back.
    if (roomsHeld == 0 && roomsPastReserve) {
        roomsPastReserve = false;
        malloc_trim(TrimThreshold);
    }
#endif
}

} // namespace nivaro
