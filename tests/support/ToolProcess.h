// One run of a program with its standard streams in files, the same way on
// both platforms: posix_spawn-like fork and exec on POSIX systems,
// CreateProcessW on Windows.
#pragma once

#include <string>
#include <vector>

namespace tool_harness {

struct ProcessStreams {
    std::string in, out, err;  // files; out and err are created
    bool appendOut = false;     // out opened to append, as >> does
    std::vector<int> closed;    // of 0, 1 and 2: closed instead, as a daemon may start a program
};

// What only POSIX systems can set for a run.
struct PosixLimits {
    bool asNobody = false;    // drop root, so that modes bite
    long fileSizeLimit = -1;  // RLIMIT_FSIZE in bytes, when set
};

struct Process {
    long id = -1;          // the process id
    void* handle = nullptr;  // on Windows, the process handle
};

// Starts command (its first word the program) with exactly environment, in
// no terminal and, on Windows, no console. The arguments are UTF-8.
Process StartProcess(const std::vector<std::string>& command, const std::vector<std::string>& environment,
                     const ProcessStreams& streams, const PosixLimits& limits = {});

struct Ended {
    int status;  // exit status, or -signal
    long maxResidentKb;
};
Ended WaitProcess(Process& process);

#if !defined(_WIN32)
// For a child after fork, which starts the program itself. It may only make
// calls that are safe there: another thread of the parent may have held a
// lock (malloc's, the emulator's) at the fork, and the child's copy of it is
// never let go. So the arguments are built before the fork, and the child
// opens, duplicates and executes.
class ExecArguments {
public:
    ExecArguments(std::vector<std::string> command, std::vector<std::string> environment);
    ExecArguments(const ExecArguments&) = delete;
    ExecArguments& operator=(const ExecArguments&) = delete;
    // execvpe, for the PATH search that an emulator's bare name needs.
    [[noreturn]] void Exec();

private:
    std::vector<std::string> m_command, m_environment;
    std::vector<char*> m_argv, m_envp;
};
// fd from path opened with flags, or the child exits with 126.
void RedirectInChild(const std::string& path, int fd, int flags);
#endif

}  // namespace tool_harness
