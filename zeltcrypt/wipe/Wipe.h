// The one wipe of the library and the tool: overwrites a secret with zeros
// in a way the compiler cannot drop as a dead store.
#pragma once

#include <cstddef>
#include <cstring>  // brings the C library's identification macros

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#elif defined(__GLIBC__) || defined(__FreeBSD__) || defined(__OpenBSD__)
#include <strings.h>
#define ZELTCRYPT_HAVE_EXPLICIT_BZERO 1
#endif

namespace zeltcrypt {

inline void Wipe(void* secret, size_t size)
{
#if defined(_WIN32)
    SecureZeroMemory(secret, size);
#elif defined(ZELTCRYPT_HAVE_EXPLICIT_BZERO)
    // An optimised memset behind a compiler barrier.
    explicit_bzero(secret, size);
#else
    volatile unsigned char* p = static_cast<volatile unsigned char*>(secret);
    for (size_t i = 0; i < size; ++i)
        p[i] = 0;
#endif
}

// A secret that is wiped when it goes, however the call leaves (exceptions
// included). Not copied, so that no unwiped copy is left behind.
template <typename Secret>
struct Wiped : Secret {
    Wiped() = default;
    Wiped(const Wiped&) = delete;
    Wiped& operator=(const Wiped&) = delete;
    ~Wiped() { Wipe(static_cast<Secret*>(this), sizeof(Secret)); }
};

}  // namespace zeltcrypt
