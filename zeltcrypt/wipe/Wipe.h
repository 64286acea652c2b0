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
#if defined(__x86_64__)
#include <emmintrin.h>
#endif
#elif defined(__GLIBC__) || defined(__FreeBSD__) || defined(__OpenBSD__)
#include <strings.h>
#define ZELTCRYPT_HAVE_EXPLICIT_BZERO 1
#endif

namespace zeltcrypt {

inline void Wipe(void* secret, size_t size)
{
#if defined(_WIN32) && defined(__GNUC__) && defined(__x86_64__)
    // Stores in asm, which the compiler can neither drop nor turn into a
    // call of the C library's memset. SecureZeroMemory is rep stosb, whose
    // start costs more than the few hundred bytes of a call take to store
    // 16 at a time (744 bytes: 44 cycles against 30).
    unsigned char* p = static_cast<unsigned char*>(secret);
    size_t i = 0;
    const __m128i zero = _mm_setzero_si128();
    for (; i + 64 <= size; i += 64)
        __asm__ volatile("movups %1, (%0)\n\tmovups %1, 16(%0)\n\tmovups %1, 32(%0)\n\tmovups %1, 48(%0)"
                         : : "r"(p + i), "x"(zero) : "memory");
    for (; i + 16 <= size; i += 16)
        __asm__ volatile("movups %1, (%0)" : : "r"(p + i), "x"(zero) : "memory");
    for (; i + 8 <= size; i += 8)
        __asm__ volatile("movq $0, (%0)" : : "r"(p + i) : "memory");
    for (; i < size; ++i)
        __asm__ volatile("movb $0, (%0)" : : "r"(p + i) : "memory");
#elif defined(_WIN32)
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
