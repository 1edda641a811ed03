#pragma once

// Programs timed as whole processes, started by a small process of their own.
//
// The kernel counts into a new program's peak memory that of the process it
// was started from (the peak is carried over at exec): a program started from
// the benchmark, which holds big pages, Chromium and Qt, would never show a
// peak below the benchmark's. So programs are started by
// nivaro-bench-launcher, a small program that loads only the C and C++
// runtime libraries (its own peak some 2.4 MiB), over a pair of pipes:
// each request is the program's arguments, each answer a ProcessRun.

#include <cstddef>
#include <string>
#include <unistd.h>
#include <vector>

namespace nivaro::bench {

struct ProcessRun
{
    double seconds = -1; // wall time from start to exit; negative: it failed
    double peakMiB = 0; // peak resident memory as the kernel counted it
};

inline bool writeAll(int fd, const void* data, std::size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n <= 0)
            return false;
        p += n;
        size -= std::size_t(n);
    }
    return true;
}

inline bool readAll(int fd, void* data, std::size_t size)
{
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, p, size);
        if (n <= 0)
            return false;
        p += n;
        size -= std::size_t(n);
    }
    return true;
}

// A request: its size, then the arguments, each ended by a NUL.
inline bool writeRequest(int fd, const std::vector<std::string>& arguments)
{
    std::string request;
    for (const std::string& argument : arguments)
        request += argument + '\0';
    const std::size_t size = request.size();
    return writeAll(fd, &size, sizeof size) && writeAll(fd, request.data(), size);
}

inline bool readRequest(int fd, std::vector<std::string>& arguments)
{
    std::size_t size = 0;
    if (!readAll(fd, &size, sizeof size))
        return false;
    std::string request(size, '\0');
    if (!readAll(fd, request.data(), size))
        return false;
    arguments.clear();
    for (std::size_t start = 0; start < size;) {
        std::size_t end = request.find('\0', start);
        if (end == std::string::npos)
            end = size;
        arguments.push_back(request.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

} // namespace nivaro::bench
