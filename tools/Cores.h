// Work shared out over the machine's cores: the indexes 0..count-1 split
// into one run of neighbours for each thread, the calling thread among
// them. Returns when all are done; the first exception a thread threw is
// thrown again here.
#pragma once

#include <cstddef>
#include <functional>

namespace zeltcrypt_tool {

void ForEachOnAllCores(size_t count, const std::function<void(size_t)>& work);

}  // namespace zeltcrypt_tool
