#pragma once

#include <csignal>
#include <sys/resource.h>

// While it lives, the process may not make any file longer than `bytes`: a
// write past that fails with EFBIG, as one on a full disk fails with ENOSPC.
// The write fails in the kernel, after every buffer in the program, so it
// shows whether a failure at the last step, when the buffers are written
// out, still reaches the caller. SIGXFSZ, which would end the process, is
// ignored meanwhile.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        m_ok = getrlimit(RLIMIT_FSIZE, &m_old) == 0;
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        m_ok = m_ok && setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_signal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // Whether the limit is in force.
    bool ok() const { return m_ok; }

private:
    rlimit m_old {};
    void (*m_signal)(int) = nullptr;
    bool m_ok = false;
};
