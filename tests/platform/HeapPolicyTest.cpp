#include "platform/HeapPolicy.h"

#include <gtest/gtest.h>

#include <cstdlib>

#if defined(__GLIBC__)
#include <sys/resource.h>
#endif

namespace {

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)

long minorPageFaults()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

constexpr std::size_t PageSize = 4096;
// Above the largest threshold glibc's adaptive mmap use can reach (32 MiB).
constexpr std::size_t BufferSize = std::size_t(48) << 20;

// Touches every memory page of a fresh buffer, as writing a page's markup does.
void fillAndFree()
{
    auto* buffer = static_cast<volatile char*>(std::malloc(BufferSize));
    ASSERT_NE(buffer, nullptr);
    for (std::size_t offset = 0; offset < BufferSize; offset += PageSize)
        buffer[offset] = 1;
    std::free(const_cast<char*>(buffer));
}

// A second buffer of a big page's size reuses the memory of the first instead
// of being mapped, faulted in and zeroed afresh.
TEST(HeapPolicy, BigBufferReusesTheMemoryOfThePreviousOne)
{
    ASSERT_TRUE(nivaro::tuneHeapForLargePages());
    fillAndFree();

    const long faultsBefore = minorPageFaults();
    fillAndFree();
    // Without the policy every one of its 12,288 memory pages faults.
    EXPECT_LT(minorPageFaults() - faultsBefore, 256);
}

#else

TEST(HeapPolicy, BigBufferReusesTheMemoryOfThePreviousOne)
{
    GTEST_SKIP() << "the heap here is not glibc's own";
}

#endif

} // namespace
