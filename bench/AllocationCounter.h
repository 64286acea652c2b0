// Counts heap allocations made by the calling thread: the benchmark program
// replaces malloc, calloc and realloc (operator new goes through malloc).
#pragma once

#include <cstddef>

namespace bench {

size_t AllocationsOfThisThread();

}  // namespace bench
