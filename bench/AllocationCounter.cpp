// The benchmark's count of heap allocations: malloc, calloc and realloc
// replaced for the whole program, each counting for its thread.
#include "AllocationCounter.h"

#include <cstdlib>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
}

namespace {
thread_local size_t allocations = 0;
}

extern "C" void* malloc(size_t size)
{
    ++allocations;
    return __libc_malloc(size);
}

extern "C" void* calloc(size_t count, size_t size)
{
    ++allocations;
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* p, size_t size)
{
    ++allocations;
    return __libc_realloc(p, size);
}

namespace bench {

size_t AllocationsOfThisThread()
{
    return allocations;
}

}  // namespace bench
