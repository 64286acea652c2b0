/*
 * Counts the processors that the process's affinity mask allows, else takes the system's count,
 * and never returns less than 1.
 */
#include "platform/Cores.h"

#include <windows.h>

namespace zeltcrypt_tool::platform {

unsigned CoresToRunOn()
{
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
        unsigned count = 0;
        // Each step clears the lowest set bit, so 1011 in binary takes three.
        for (; process; process &= process - 1)
            ++count;
        return count;
    }
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1;
}

}  // namespace zeltcrypt_tool::platform
