// The cores this process may run on: those of its affinity (taskset,
// start /affinity), not all the machine's, so that a run held to one core
// does not crowd it with threads. One implementation for each platform
// (unix/Cores.cpp, win/Cores.cpp).
#pragma once

namespace zeltcrypt_tool::platform {

// At least 1.
unsigned CoresToRunOn();

}  // namespace zeltcrypt_tool::platform
