#pragma once

#include <atomic>
#include <cstddef>
#include <thread>

namespace nivaro {

// Makes the C heap keep and reuse the memory of page-sized buffers instead of
// mapping each one fresh from the kernel and unmapping it when it is freed,
// in one heap for all threads that keeps at most a bounded reserve.
// Call once at the start of every process that rewrites pages, before the
// first page is read. Returns false where the C library offers no such
// setting (the heap then keeps its defaults).
bool tuneHeapForLargePages();

// Memory at the top of the heap made ready, on a thread of its own, for the
// allocations that follow: a big page's parse takes a hundred megabytes in
// many small pieces, and the kernel's work of mapping and zeroing each new
// memory page was a third of the parse's time. The room is given to the heap
// at once (its memory is free for any allocation from then on) and advised
// as huge pages; another thread faults it in, so the parse finds it ready.
// While rooms are alive the heap keeps what lies free at its top up to their
// size (else a freed room would go back to the system at once); when the
// last one ends, the heap gives back what lies free beyond its usual reserve.
// Nothing happens unless the heap policy above is in force (the room would
// otherwise be mapped apart and unmapped again), for a room smaller than
// `smallestRoom()` (a thread's start costs more than such a room saves), or
// where the system offers no way to fault memory in without writing to it.
// The destructor stops that thread within one huge page's work and waits
// for it.
class HeapRoom
{
public:
    explicit HeapRoom(std::size_t bytes);
    ~HeapRoom();
    HeapRoom(const HeapRoom&) = delete;
    HeapRoom& operator=(const HeapRoom&) = delete;

    // Waits until the whole room is faulted in.
    void wait();

    // What was made ready (0 when nothing was).
    std::size_t bytes() const { return m_bytes; }

    static std::size_t smallestRoom();
    // A 50 MB page's parse fits in one room (the rooms alive together are
    // bounded too: the heap's trim threshold is a C int).
    static std::size_t largestRoom();

private:
    void release();

    std::atomic<bool> m_stop { false };
    std::thread m_filler;
    std::size_t m_bytes = 0;
    // Of the rooms' bound on the heap's trim threshold.
    std::size_t m_held = 0;
};

} // namespace nivaro
