// The process on POSIX systems: its start, arguments, environment,
// random numbers and writes (Platform.h).
#include "platform/Platform.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace zeltcrypt_tool::platform {

const char* const NewLine = "\n";
const Shell UsersShell = Shell::Posix;

void PrepareProcess()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // open gives the lowest free descriptor: this one.
        const int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null != fd) {
            if (null < 0)
                _exit(125);  // nowhere to say it: a run that could write into its own files must not go on
            dup2(null, fd);
            close(null);
        }
    }
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
#if defined(__linux__)
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
}

std::vector<std::string> Arguments(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

bool IsHelpSwitch(const std::string& argument)
{
    return argument == "-?";  // "/?" is a file name here
}

std::vector<std::string> ExpandWildcards(const std::vector<std::string>& files, std::string& unmatched)
{
    unmatched.clear();  // the shell has expanded what was meant to be
    return files;
}

bool ReadEnvironment(const char* name, Secret& value)
{
    const char* set = std::getenv(name);
    if (!set)
        return false;
    value.Clear();
    value.Append(set, std::strlen(set));
    return true;
}

bool FillRandom(unsigned char* bytes, size_t size)
{
    for (size_t at = 0; at < size;) {
        const ssize_t got = getrandom(bytes + at, size - at, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        at += static_cast<size_t>(got);
    }
    return true;
}

bool WriteAll(int fd, const char* bytes, size_t size)
{
    for (size_t at = 0; at < size;) {
        const ssize_t wrote = write(fd, bytes + at, size - at);
        if (wrote < 0 && errno == EINTR)
            continue;
        // A write that takes nothing says no error; retrying could take
        // nothing forever.
        if (wrote == 0)
            errno = EIO;
        if (wrote <= 0)
            return false;
        at += static_cast<size_t>(wrote);
    }
    return true;
}

}  // namespace zeltcrypt_tool::platform
