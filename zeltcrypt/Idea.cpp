#include "zeltcrypt/Idea.h"

#include "zeltcrypt/Wipe.h"

namespace zeltcrypt {
namespace {

constexpr int Rounds = 8;
constexpr int InverseCount = 2 * (Rounds + 1);  // two multiplicative subkeys a round

uint32_t LoadWord(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) << 8 | p[1];
}

void StoreWord(unsigned char* p, uint32_t word)
{
    p[0] = static_cast<unsigned char>(word >> 8);
    p[1] = static_cast<unsigned char>(word);
}

uint64_t LoadHalfKey(const unsigned char* p)
{
    uint64_t half = 0;
    for (int i = 0; i < 8; ++i)
        half = half << 8 | p[i];
    return half;
}

uint32_t Negate(uint32_t word)
{
    return (0x10000u - word) & 0xFFFFu;
}

// x^65535 = x^(65537 - 2), the inverse mod 65537 by Fermat, with a fixed
// chain of 15 squarings and 4 multiplications whatever x is.
uint32_t InvertMod65537(uint32_t x)
{
    uint32_t run = x;  // x^(2^k - 1) for k = 1, 2, 4, 8, 16
    for (int k = 1; k < 16; k *= 2) {
        uint32_t shifted = run;
        for (int i = 0; i < k; ++i)
            shifted = MultiplyMod65537(shifted, shifted);
        run = MultiplyMod65537(shifted, run);
    }
    return run;
}

// Montgomery's trick: one inversion of the product of all values, then two
// multiplications a value to peel each inverse off. No value is 0 mod 65537
// (0 stands for 65536), so none needs a special case.
void InvertAll(const uint32_t* values, uint32_t* inverses)
{
    uint32_t prefix[InverseCount];
    prefix[0] = values[0];
    for (int i = 1; i < InverseCount; ++i)
        prefix[i] = MultiplyMod65537(prefix[i - 1], values[i]);
    uint32_t inverse = InvertMod65537(prefix[InverseCount - 1]);
    for (int i = InverseCount - 1; i > 0; --i) {
        inverses[i] = MultiplyMod65537(inverse, prefix[i - 1]);
        inverse = MultiplyMod65537(inverse, values[i]);
    }
    inverses[0] = inverse;
    Wipe(prefix, sizeof prefix);
}

constexpr int Lanes = 3;  // the blocks of the longest password

// lanes blocks, each round applied to all of them before the next. With
// the count fixed the words live in registers; what reaches memory is the
// caller's output.
template <int lanes>
void CryptLanes(const uint16_t* k, const unsigned char* in, unsigned char* out)
{
    uint32_t x1[lanes], x2[lanes], x3[lanes], x4[lanes];
    for (int l = 0; l < lanes; ++l) {
        const unsigned char* block = in + IdeaBlockSize * l;
        x1[l] = LoadWord(block);
        x2[l] = LoadWord(block + 2);
        x3[l] = LoadWord(block + 4);
        x4[l] = LoadWord(block + 6);
    }
    for (int r = 0; r < Rounds; ++r, k += 6)
        for (int l = 0; l < lanes; ++l) {
            x1[l] = MultiplyMod65537(x1[l], k[0]);
            const uint32_t a2 = (x2[l] + k[1]) & 0xFFFFu;
            const uint32_t a3 = (x3[l] + k[2]) & 0xFFFFu;
            x4[l] = MultiplyMod65537(x4[l], k[3]);
            // The multiply-add structure, then the swap of the middle words.
            uint32_t t0 = MultiplyMod65537(x1[l] ^ a3, k[4]);
            const uint32_t t1 = MultiplyMod65537((t0 + (a2 ^ x4[l])) & 0xFFFFu, k[5]);
            t0 = (t0 + t1) & 0xFFFFu;
            x1[l] ^= t1;
            x4[l] ^= t0;
            x2[l] = a3 ^ t1;
            x3[l] = a2 ^ t0;
        }
    // The last half round undoes the last swap.
    for (int l = 0; l < lanes; ++l) {
        unsigned char* block = out + IdeaBlockSize * l;
        StoreWord(block, MultiplyMod65537(x1[l], k[0]));
        StoreWord(block + 2, x3[l] + k[1]);
        StoreWord(block + 4, x2[l] + k[2]);
        StoreWord(block + 6, MultiplyMod65537(x4[l], k[3]));
    }
}

}  // namespace

void ExpandIdeaKey(const unsigned char* key, IdeaSchedule& encryption)
{
    // Each group of eight subkeys is the key as it stands, and the key then
    // turns left by 25 bits.
    uint64_t high = LoadHalfKey(key), low = LoadHalfKey(key + 8);
    for (int group = 0; group < IdeaSubkeyCount; group += 8) {
        for (int j = 0; j < 8 && group + j < IdeaSubkeyCount; ++j) {
            const uint64_t half = j < 4 ? high : low;
            encryption.subkey[group + j] = static_cast<uint16_t>(half >> (48 - 16 * (j % 4)));
        }
        const uint64_t turnedHigh = high << 25 | low >> 39;
        low = low << 25 | high >> 39;
        high = turnedHigh;
    }
}

void InvertIdeaSchedule(const IdeaSchedule& encryption, IdeaSchedule& decryption)
{
    const uint16_t* e = encryption.subkey;
    uint16_t* d = decryption.subkey;
    uint32_t factors[InverseCount], inverses[InverseCount];
    for (int r = 0; r <= Rounds; ++r) {
        factors[2 * r] = e[6 * r];
        factors[2 * r + 1] = e[6 * r + 3];
    }
    InvertAll(factors, inverses);
    // Decryption round r undoes encryption round 8 - r. Its two additive
    // subkeys trade places, except in the outer half rounds, where no swap
    // of the middle words lies between.
    for (int r = 0; r <= Rounds; ++r) {
        const int from = 6 * (Rounds - r);
        const bool outer = r == 0 || r == Rounds;
        d[6 * r] = static_cast<uint16_t>(inverses[2 * (Rounds - r)]);
        d[6 * r + 1] = static_cast<uint16_t>(Negate(e[from + (outer ? 1 : 2)]));
        d[6 * r + 2] = static_cast<uint16_t>(Negate(e[from + (outer ? 2 : 1)]));
        d[6 * r + 3] = static_cast<uint16_t>(inverses[2 * (Rounds - r) + 1]);
        if (r < Rounds) {
            d[6 * r + 4] = e[from - 2];
            d[6 * r + 5] = e[from - 1];
        }
    }
    Wipe(factors, sizeof factors);
    Wipe(inverses, sizeof inverses);
}

void CryptIdeaBlocks(const IdeaSchedule& schedule, const unsigned char* in, unsigned char* out,
                     int blocks)
{
    for (int at = 0; at < blocks; at += Lanes) {
        const unsigned char* from = in + IdeaBlockSize * at;
        unsigned char* to = out + IdeaBlockSize * at;
        switch (blocks - at) {
        case 1: CryptLanes<1>(schedule.subkey, from, to); break;
        case 2: CryptLanes<2>(schedule.subkey, from, to); break;
        default: CryptLanes<Lanes>(schedule.subkey, from, to); break;
        }
    }
}

}  // namespace zeltcrypt
