#include "Temporaries.h"

#include <algorithm>
#include <csignal>
#include <vector>

#if defined(_WIN32)
#include "platform/Wide.h"
#else
#include <cstdlib>
#include <unistd.h>
#endif

namespace zeltcrypt_tool {
namespace {

// Changes happen while the handler cannot run (HoldSignals), so that it
// never sees the list half changed.
std::vector<std::string> temporaries;

#if defined(_WIN32)

// Windows runs the console's handler in a thread of its own, beside the
// main thread: the list is guarded by a lock that both take.
SRWLOCK guard = SRWLOCK_INIT;

BOOL WINAPI RemoveTemporariesOnExit(DWORD)
{
    AcquireSRWLockExclusive(&guard);
    for (const auto& path : temporaries)
        DeleteFileW(platform::Widen(path).c_str());
    ReleaseSRWLockExclusive(&guard);
    return FALSE;  // and end as the event would
}

class HoldSignals {
public:
    HoldSignals()
    {
        static const bool installed = SetConsoleCtrlHandler(RemoveTemporariesOnExit, TRUE) != 0;
        (void)installed;
        AcquireSRWLockExclusive(&guard);
    }
    ~HoldSignals() { ReleaseSRWLockExclusive(&guard); }
    HoldSignals(const HoldSignals&) = delete;
    HoldSignals& operator=(const HoldSignals&) = delete;
};

#else

const int Ending[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void RemoveTemporariesOnSignal(int signal)
{
    for (const auto& path : temporaries)
        unlink(path.c_str());
    std::signal(signal, SIG_DFL);
    raise(signal);  // delivered as the handler returns: the tool ends as it would have
}

class HoldSignals {
public:
    HoldSignals()
    {
        static const bool installed = [] {
            struct sigaction action {};
            action.sa_handler = RemoveTemporariesOnSignal;
            sigemptyset(&action.sa_mask);
            for (const int signal : Ending)
                sigaddset(&action.sa_mask, signal);
            for (const int signal : Ending) {
                struct sigaction previous {};
                // A signal the caller ignores stays ignored.
                if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN)
                    sigaction(signal, &action, nullptr);
            }
            return true;
        }();
        (void)installed;
        sigset_t ending;
        sigemptyset(&ending);
        for (const int signal : Ending)
            sigaddset(&ending, signal);
        sigprocmask(SIG_BLOCK, &ending, &m_saved);
    }
    ~HoldSignals() { sigprocmask(SIG_SETMASK, &m_saved, nullptr); }

private:
    sigset_t m_saved;
};

#endif

}  // namespace

#if defined(_WIN32)
void ListTemporary(const std::string& path)
{
    const HoldSignals held;
    temporaries.push_back(path);
}
#else
int CreateListedTemporary(std::string& pattern)
{
    const HoldSignals held;
    const int fd = mkstemp(pattern.data());
    if (fd >= 0)
        temporaries.push_back(pattern);
    return fd;
}
#endif

void UnlistTemporary(const std::string& path)
{
    const HoldSignals held;
    temporaries.erase(std::remove(temporaries.begin(), temporaries.end(), path), temporaries.end());
}

}  // namespace zeltcrypt_tool
