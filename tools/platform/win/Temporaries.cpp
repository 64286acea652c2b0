// The temporary files removed when the console ends the tool on Windows,
// the list guarded against the console's thread (TemporaryFiles.h).
#include "platform/TemporaryFiles.h"

#include "platform/win/Wide.h"

namespace zeltcrypt_tool::platform {
namespace {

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
    RemoveListedTemporaries();
    LeaveCriticalSection(Guard());
    return FALSE;  // and end as the event would
}

}  // namespace

void RemoveNamed(const std::string& path)
{
    DeleteFileW(Widen(path).c_str());
}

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

}  // namespace zeltcrypt_tool::platform
