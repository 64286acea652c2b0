/*
 * Counts the processors this process may be scheduled on, else those online, else 1, so the result
 * is never 0.
 */
#include "platform/Cores.h"

#include <sched.h>
#include <unistd.h>

namespace zeltcrypt_tool::platform {

unsigned CoresToRunOn()
{
#ifdef CPU_COUNT
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
#endif
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1;
}

}  // namespace zeltcrypt_tool::platform
