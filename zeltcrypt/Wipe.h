// Overwrites secrets with zeros in a way the compiler cannot drop.
#pragma once

#include <crypto++/misc.h>

#include <cstddef>
#include <cstring>
#if defined(__GLIBC__) || defined(__FreeBSD__) || defined(__OpenBSD__)
#include <strings.h>
#endif

namespace zeltcrypt {

inline void Wipe(void* secret, size_t size)
{
#if defined(__GLIBC__) || defined(__FreeBSD__) || defined(__OpenBSD__)
    // An optimised memset behind a compiler barrier: Crypto++'s byte-wise
    // "rep stosb" costs several times as much on these short buffers.
    explicit_bzero(secret, size);
#else
    CryptoPP::SecureWipeBuffer(static_cast<CryptoPP::byte*>(secret), size);
#endif
}

}  // namespace zeltcrypt
