// The IDEA block cipher: 64-bit blocks, 128-bit key, 8.5 rounds, 52 16-bit
// subkeys. Words are loaded and stored most significant byte first on every
// machine, and nothing depends on key or data through a branch or a table.
#pragma once

#include <cstdint>

namespace zeltcrypt {

constexpr int IdeaKeyLength = 16;
constexpr int IdeaBlockSize = 8;
constexpr int IdeaSubkeyCount = 52;

// The 52 subkeys of one direction. Whoever holds one wipes it.
struct IdeaSchedule {
    uint16_t subkey[IdeaSubkeyCount];
};

// a * b mod 65537 on 16-bit operands, where 0 stands for 65536, as IDEA's
// multiplication is defined; the result follows the same convention. No
// branch and no table: the case a = 0 is folded in by a mask. In the cipher
// a is the data and b the subkey, so the work on b is off the data's path.
inline uint32_t MultiplyMod65537(uint32_t a, uint32_t b)
{
    // With b as 1 to 65536 and a not 0 the product fits 32 bits and is no
    // multiple of 65537. As 65536 is -1 mod 65537, high * 65536 + low is
    // low - high, and a borrow is repaid by adding 65537, 1 mod 65536.
    const uint32_t wideB = b | ((b - 1) & 0x10000u);
    const uint32_t product = a * wideB;
    const uint32_t low = product & 0xFFFFu, high = product >> 16;
    const uint32_t reduced = (low - high + (low < high)) & 0xFFFFu;
    // a = 0 makes the product 0; the answer is then 65536 * b = -b, that is
    // 1 - b (and 1 for b = 0 as well).
    const uint32_t aIsZero = 0u - static_cast<uint32_t>(a == 0);
    return reduced | (aIsZero & ((1u - b) & 0xFFFFu));
}

// The encryption schedule of a 16-byte key, the key's first byte most
// significant.
void ExpandIdeaKey(const unsigned char* key, IdeaSchedule& encryption);

// The decryption schedule that undoes encryption: additive inverses mod
// 65536 and multiplicative inverses mod 65537, in reverse round order.
void InvertIdeaSchedule(const IdeaSchedule& encryption, IdeaSchedule& decryption);

// Blocks through the cipher under either schedule, side by side so that
// their independent chains overlap in the processor; in and out may be the
// same bytes.
void CryptIdeaBlocks(const IdeaSchedule& schedule, const unsigned char* in, unsigned char* out,
                     int blocks);

inline void CryptIdeaBlock(const IdeaSchedule& schedule, const unsigned char* in, unsigned char* out)
{
    CryptIdeaBlocks(schedule, in, out, 1);
}

}  // namespace zeltcrypt
