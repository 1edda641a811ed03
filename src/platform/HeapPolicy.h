#pragma once

namespace nivaro {

// Makes the C heap keep and reuse the memory of page-sized buffers instead of
// mapping each one fresh from the kernel and unmapping it when it is freed,
// in one heap for all threads that keeps at most a bounded reserve.
// Call once at the start of every process that rewrites pages, before the
// first page is read. Returns false where the C library offers no such
// setting (the heap then keeps its defaults).
bool tuneHeapForLargePages();

} // namespace nivaro
