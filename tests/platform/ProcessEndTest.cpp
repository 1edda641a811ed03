#include "platform/ProcessEnd.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// A child that holds `bytes` of memory it has written, until it is ended.
pid_t childHolding(std::size_t bytes)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Mapped rather than allocated: after a fork only calls like these are safe.
        if (bytes > 0) {
            void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (memory != MAP_FAILED)
                std::memset(memory, 1, bytes);
        }
        for (;;)
            ::pause();
    }
    return pid;
}

// How the child ended: its signal, 0 for a normal exit, -1 when it had not
// ended within `seconds`.
int endOf(pid_t pid, int seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid)
            return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
}

TEST(ProcessEnd, EndsTheProcessItNamesAndOnlyAProcessThatIsThere)
{
    struct Case
    {
        const char* what;
        std::size_t memory;
    };
    for (const Case& c : { Case { "a small process", 0 }, Case { "a process of 256 MB", std::size_t(256) << 20 } }) {
        SCOPED_TRACE(c.what);
        const pid_t pid = childHolding(c.memory);
        ASSERT_GT(pid, 0);
        // Its memory written before it is ended.
        std::this_thread::sleep_for(std::chrono::milliseconds(c.memory ? 300 : 20));
        EXPECT_TRUE(nivaro::endProcessNow(pid));
        const int end = endOf(pid, 20);
        if (end == -1) {
            ::kill(pid, SIGKILL);
            (void)::waitpid(pid, nullptr, 0);
        }
        EXPECT_EQ(end, SIGKILL);
        // Gone and reaped: nothing is there to end.
        EXPECT_FALSE(nivaro::endProcessNow(pid));
    }
}

} // namespace
