#include "platform/ProcessEnd.h"

#include <csignal>
#include <sys/syscall.h>
#include <sys/types.h>
#include <thread>
#include <unistd.h>

namespace nivaro {

bool endProcessNow(qint64 pid)
{
    // 0 and negative numbers name process groups, or every process.
    if (pid <= 0)
        return false;
#if defined(SYS_pidfd_open) && defined(SYS_pidfd_send_signal) && defined(SYS_process_mrelease)
    const int process = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
    if (process >= 0) {
        // The signal goes through the descriptor, so it reaches the process
        // the descriptor was opened on.
        if (::syscall(SYS_pidfd_send_signal, process, SIGKILL, nullptr, 0) != 0) {
            ::close(process);
            return false;
        }
        // The memory goes back while the process is still ending (a few
        // hundred milliseconds for a gigabyte): not on the caller's thread.
        // Where the system cannot do it, the process frees it itself.
        std::thread([process] {
            (void)::syscall(SYS_process_mrelease, process, 0);
            ::close(process);
        }).detach();
        return true;
    }
#endif
    return ::kill(pid_t(pid), SIGKILL) == 0;
}

} // namespace nivaro
