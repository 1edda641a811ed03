#include "platform/HeapPolicy.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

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

// Memory cut from a room once it is done is resident already: a buffer of
// nearly the room's size faults in almost nothing of its own. The room is
// bigger than anything the test above left free, so its buffer is new memory.
TEST(HeapPolicy, RoomIsFaultedInAheadOfItsAllocations)
{
    ASSERT_TRUE(nivaro::tuneHeapForLargePages());
    constexpr std::size_t RoomSize = std::size_t(80) << 20;
    {
        nivaro::HeapRoom room(RoomSize);
        if (room.bytes() == 0)
            GTEST_SKIP() << "this system cannot fault memory in ahead";
        EXPECT_GE(room.bytes(), RoomSize - (std::size_t(4) << 20));
        room.wait();
    }
    const std::size_t size = RoomSize - (std::size_t(8) << 20);
    const long faultsBefore = minorPageFaults();
    auto* buffer = static_cast<volatile char*>(std::malloc(size));
    ASSERT_NE(buffer, nullptr);
    for (std::size_t offset = 0; offset < size; offset += PageSize)
        buffer[offset] = 1;
    std::free(const_cast<char*>(buffer));
    // Without the room, 18,432 memory pages fault (or 36 huge ones).
    EXPECT_LT(minorPageFaults() - faultsBefore, 24);

    // A small page's parse starts no thread for a room.
    EXPECT_EQ(nivaro::HeapRoom(nivaro::HeapRoom::smallestRoom() / 2).bytes(), 0u);
}

long residentMiB()
{
    long pages = 0, resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * long(PageSize) >> 20;
}

// A room past the heap's reserve (a 50 MB page's parse takes some 900 MiB)
// is the heap's while it lives, its memory faulted in already for whatever
// is cut from it; once it ends, all but the reserve goes back to the system.
TEST(HeapPolicy, ARoomPastTheReserveIsKeptWhileItLivesAndGivenBackAfter)
{
    ASSERT_TRUE(nivaro::tuneHeapForLargePages());
    constexpr std::size_t RoomSize = std::size_t(320) << 20;
    const long residentBefore = residentMiB();
    {
        nivaro::HeapRoom room(RoomSize);
        if (room.bytes() == 0)
            GTEST_SKIP() << "this system cannot fault memory in ahead";
        EXPECT_GE(room.bytes(), RoomSize - (std::size_t(4) << 20));
        room.wait();
        const std::size_t size = RoomSize - (std::size_t(16) << 20);
        const long faultsBefore = minorPageFaults();
        auto* buffer = static_cast<volatile char*>(std::malloc(size));
        ASSERT_NE(buffer, nullptr);
        for (std::size_t offset = 0; offset < size; offset += PageSize)
            buffer[offset] = 1;
        std::free(const_cast<char*>(buffer));
        // Without the room, 77,824 memory pages fault (or 152 huge ones).
        EXPECT_LT(minorPageFaults() - faultsBefore, 64);
    }
    // The heap's reserve is 128 MiB.
    EXPECT_LT(residentMiB() - residentBefore, 160);
}

#else

TEST(HeapPolicy, BigBufferReusesTheMemoryOfThePreviousOne)
{
    GTEST_SKIP() << "the heap here is not glibc's own";
}

#endif

} // namespace
