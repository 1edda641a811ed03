// nivaro-bench-launcher: starts the programs a benchmark times, reading each
// one's arguments from standard input and writing its ProcessRun to standard
// output, until its input ends (see ProcessRuns.h). The programs' own output
// is thrown away.

#include "ProcessRuns.h"

#include <chrono>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace {

using nivaro::bench::ProcessRun;

ProcessRun spawnAndWait(const std::vector<std::string>& arguments)
{
    ProcessRun run;
    if (arguments.empty())
        return run;
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakMiB = double(usage.ru_maxrss) / 1024.0;
    return run;
}

} // namespace

int main()
{
    std::vector<std::string> arguments;
    while (nivaro::bench::readRequest(STDIN_FILENO, arguments)) {
        const ProcessRun answer = spawnAndWait(arguments);
        if (!nivaro::bench::writeAll(STDOUT_FILENO, &answer, sizeof answer))
            return 1;
    }
    return 0;
}
