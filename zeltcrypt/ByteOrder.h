// Eight bytes as a 64-bit word and back, in either order, on every machine:
// one load or store, and a byte swap where the machine's order is the other.
// The cipher reads its blocks most significant byte first; the exports'
// word-at-a-time scans read texts first byte lowest.
#pragma once

#include <cstdint>
#include <cstring>

#if !defined(__BYTE_ORDER__)
#error "the byte order of the machine is needed"
#endif

namespace zeltcrypt {

inline uint64_t LoadBigEndian(const void* p)
{
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    return word;
}

inline void StoreBigEndian(void* p, uint64_t word)
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    std::memcpy(p, &word, sizeof word);
}

inline uint64_t LoadLittleEndian(const void* p)
{
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    return word;
}

inline void StoreLittleEndian(void* p, uint64_t word)
{
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    std::memcpy(p, &word, sizeof word);
}

}  // namespace zeltcrypt
