#include "platform/TemporaryFiles.h"
#include "platform/Wide.h"

#include <algorithm>
#include <vector>

namespace zeltcrypt_tool::platform {
namespace {

std::vector<std::string> temporaries;  // changed only while a TemporariesHeld lives

// Windows runs the console's handler in a thread of its own, beside the
// main thread: the list is guarded by a critical section that both enter,
// the main thread as often as its steps nest.
CRITICAL_SECTION* Guard()
{
    static CRITICAL_SECTION guard;
    static const bool ready = (InitializeCriticalSection(&guard), true);
    (void)ready;
    return &guard;
}

BOOL WINAPI RemoveTemporariesOnExit(DWORD)
{
    EnterCriticalSection(Guard());
    for (const auto& path : temporaries)
        DeleteFileW(Widen(path).c_str());
    LeaveCriticalSection(Guard());
    return FALSE;  // and end as the event would
}

}  // namespace

TemporariesHeld::TemporariesHeld() : m_saved()
{
    static const bool installed = SetConsoleCtrlHandler(RemoveTemporariesOnExit, TRUE) != 0;
    (void)installed;
    EnterCriticalSection(Guard());
}

TemporariesHeld::~TemporariesHeld()
{
    LeaveCriticalSection(Guard());
}

void TemporariesHeld::List(const std::string& path) const
{
    temporaries.push_back(path);
}

void UnlistTemporary(const std::string& path)
{
    const TemporariesHeld held;
    temporaries.erase(std::remove(temporaries.begin(), temporaries.end(), path), temporaries.end());
}

}  // namespace zeltcrypt_tool::platform
