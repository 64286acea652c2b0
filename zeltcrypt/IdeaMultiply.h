// IDEA's multiplication mod 65537, in constant time: no branch and no table
// that depends on an operand. The cipher's data runs through one chain of
// these products, so their latency is the cipher's speed.
#pragma once

#include <cstdint>
#include <type_traits>

namespace zeltcrypt {

// The two-way choices that the products need, as a conditional move the
// compiler cannot turn into a branch: inline asm where the machine has one,
// masks elsewhere. Both kinds are compiled on every machine, so that the
// tests check the portable one wherever they run.
struct MaskSelect {
    static uint64_t IfZero(uint64_t test, uint64_t ifZero, uint64_t otherwise)
    {
        // test - 1 borrows into the top bit only for 0 (test < 2^63 here).
        const uint64_t mask = 0 - ((test - 1) >> 63);
        return otherwise ^ (mask & (ifZero ^ otherwise));
    }
    static uint64_t IfNegative(int64_t test, uint64_t ifNegative, uint64_t otherwise)
    {
        const uint64_t mask = static_cast<uint64_t>(test >> 63);
        return otherwise ^ (mask & (ifNegative ^ otherwise));
    }
};

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__aarch64__))
struct NativeSelect {
    static uint64_t IfZero(uint64_t test, uint64_t ifZero, uint64_t otherwise)
    {
#if defined(__x86_64__)
        // Into ifZero, which the caller has just loaded: otherwise, a
        // constant, stays in its register and needs no copy.
        __asm__("test %1, %1\n\tcmovnz %2, %0" : "+r"(ifZero) : "r"(test), "r"(otherwise) : "cc");
        return ifZero;
#else
        uint64_t chosen;
        __asm__("cmp %1, #0\n\tcsel %0, %2, %3, eq"
                : "=r"(chosen) : "r"(test), "r"(ifZero), "r"(otherwise) : "cc");
        return chosen;
#endif
    }
    static uint64_t IfNegative(int64_t test, uint64_t ifNegative, uint64_t otherwise)
    {
#if defined(__x86_64__)
        __asm__("test %1, %1\n\tcmovs %2, %0" : "+r"(otherwise) : "r"(test), "r"(ifNegative) : "cc");
        return otherwise;
#else
        uint64_t chosen;
        __asm__("cmp %1, #0\n\tcsel %0, %2, %3, lt"
                : "=r"(chosen) : "r"(test), "r"(ifNegative), "r"(otherwise) : "cc");
        return chosen;
#endif
    }
};
#else
using NativeSelect = MaskSelect;
#endif

// a - 1 mod 2^16 for a 16-bit a, in one operation where the machine can
// change the low half of a register alone (bits 16 to 63 stay 0).
inline uint64_t DecrementWord(uint64_t a)
{
#if defined(__GNUC__) && defined(__x86_64__)
    __asm__("decw %w0" : "+r"(a) : : "cc");
    return a;
#else
    return (a - 1) & 0xFFFFu;
#endif
}

// A 16-bit word as 1 to 65536, 0 standing for 65536; its low 16 bits are
// the word again. One more than the word's predecessor in 16 bits.
inline uint32_t WidenWord(uint32_t word)
{
    return static_cast<uint32_t>(DecrementWord(word) + 1);
}

// A multiplicative subkey b made ready once per call, so that a product
// with it costs one 64-bit multiplication, an addition and a shift.
// With B = b (65536 for b = 0) and a = 1 to 65535, a * B = high * 2^16 + low,
// and a * (B * (2^32 - 2^16 + 1)) << 16 + (2^32 - 2^16) << 16 carries
// low - high + [low < high] mod 2^16, that is a * b mod 65537, in its top 16
// bits. For a = 0 the product is 0 and the addend alone gives the answer,
// 65536 * B = -B, that is 1 - b.
struct Factor {
    uint64_t scaled;
};

constexpr uint64_t NonZeroAddend = 0xFFFF0000ull << 16;

// The zero case's addend from the scaled factor itself, off the data's
// chain: with scaled = B * (2^48 - 2^32 + 2^16), 2^48 - scaled =
// (1 - B) << 48 + B * (2^32 - 2^16), and the second term is below 2^48, so
// its top 16 bits are 1 - b. Two operations where a product takes it, in
// place of a second word of every round key made, stored and loaded.
inline uint64_t ZeroCaseAddend(uint64_t scaled)
{
    return (uint64_t{1} << 48) - scaled;
}

// The scaled factor of B, given as 1 to 65536.
inline uint64_t ScaleFactor(uint64_t wide)
{
    // (2^32 - 2^16 + 1) << 16 as one multiplier: the barrier keeps the
    // compiler from splitting it into shifts and subtractions (cheaper
    // alone, but seven operations for each of a call's 34 subkeys) and
    // from folding it into the data's side, which would put a second
    // multiplication on the data's chain.
    uint64_t multiplier = 0xFFFF00010000ull;
    __asm__("" : "+r"(multiplier));
    return wide * multiplier;
}

inline Factor PrepareFactor(uint32_t b)
{
    return {ScaleFactor(WidenWord(b))};
}

// a * b mod 65537 for a 16-bit a, where 0 stands for 65536 in the operands
// and the result.
template <typename Select = NativeSelect>
inline uint64_t MultiplyByFactor(uint64_t a, const Factor& factor)
{
    const uint64_t addend = Select::IfZero(a, ZeroCaseAddend(factor.scaled), NonZeroAddend);
    return (a * factor.scaled + addend) >> 48;
}

// The same product with no select, for callers bound by how many
// instructions they issue rather than by one chain (the side-by-side blocks
// of CBC decryption): a - 1 in 16 bits (0, standing for 65536, becomes
// 65535) times the scaled factor, plus the scaled factor once more and the
// non-zero addend, is a * B * (2^32 - 2^16 + 1) << 16 plus that addend for
// every a from 1 to 65536, and that sum carries a * b mod 65537 as above.
// Two instructions fewer than the select's, one cycle more on the chain.
struct OffsetFactor {
    uint64_t scaled;
    uint64_t offset;
};

// The factor given as 1 to 65536, as the inversion leaves it.
inline OffsetFactor PrepareOffsetFactor(uint64_t wide)
{
    const uint64_t scaled = ScaleFactor(wide);
    return {scaled, scaled + NonZeroAddend};
}

inline uint64_t MultiplyByFactor(uint64_t a, const OffsetFactor& factor)
{
    return (DecrementWord(a) * factor.scaled + factor.offset) >> 48;
}

// The same product by a select in place of the decrement, for callers
// bound by one chain rather than by what they issue (a single block of
// CBC decryption): a cycle less on the chain, three instructions more,
// the zero case's addend made from the scaled factor while the
// multiplication runs, as for Factor.
template <typename Select = NativeSelect>
inline uint64_t MultiplyBySelect(uint64_t a, const OffsetFactor& factor)
{
    const uint64_t addend = Select::IfZero(a, ZeroCaseAddend(factor.scaled), NonZeroAddend);
    return (a * factor.scaled + addend) >> 48;
}

// x * y mod 65537 where both are data, given as 1 to 65536 rather than as
// 16-bit words; the result is in the same form (never 0 mod 65537, as
// 65537 is prime).
template <typename Select = NativeSelect>
inline uint64_t MultiplyWide(uint64_t x, uint64_t y)
{
    // 64 bits throughout, so that no zero extension lies on the chain.
    uint64_t product = x * y;  // at most 2^32
#if defined(__GNUC__) && defined(__x86_64__)
    if constexpr (std::is_same_v<Select, NativeSelect>) {
        // The select takes the borrow of low - high from the subtraction
        // itself: an instruction fewer than a test of the difference.
        uint64_t low, raised;
        __asm__("movzwl %w[p], %k[low]\n\t"
                "shrq $16, %[p]\n\t"
                "subq %[p], %[low]\n\t"
                "leaq 65537(%[low]), %[raised]\n\t"
                "cmovbq %[raised], %[low]"
                : [low] "=&r"(low), [p] "+r"(product), [raised] "=&r"(raised)
                :
                : "cc");
        return low;
    }
#endif
    const int64_t reduced = static_cast<int64_t>(product & 0xFFFFu) - static_cast<int64_t>(product >> 16);
    return Select::IfNegative(reduced, static_cast<uint64_t>(reduced + 65537), static_cast<uint64_t>(reduced));
}

// (a + b) mod 2^16 for 16-bit a and b, in one operation where the machine
// can add the low halves of registers alone: one instruction fewer for
// each of a round's sums, and where a sum feeds a product on the cipher's
// chain a cycle less each round.
inline uint64_t AddWords(uint64_t a, uint64_t b)
{
#if defined(__GNUC__) && defined(__x86_64__)
    // b as 16 bits, from a register or straight from memory (a subkey),
    // so that no register holds it; bits 16 to 63 of a stay 0.
    const uint16_t low = static_cast<uint16_t>(b);
    __asm__("addw %1, %w0" : "+r"(a) : "rm"(low) : "cc");
    return a;
#else
    return (a + b) & 0xFFFFu;
#endif
}

// (x + y mod 2^16) * b mod 65537, where x comes last and y early: with
// the offset form y is decremented while x is on its way, so that the
// decrement lies on no chain.
inline uint64_t MultiplySumByFactor(uint64_t x, uint64_t y, const Factor& factor)
{
    return MultiplyByFactor(AddWords(x, y), factor);
}

inline uint64_t MultiplySumByFactor(uint64_t x, uint64_t y, const OffsetFactor& factor)
{
    return (AddWords(x, DecrementWord(y)) * factor.scaled + factor.offset) >> 48;
}

// The same product on 16-bit words, for callers outside the hot path.
inline uint32_t MultiplyMod65537(uint32_t a, uint32_t b)
{
    return static_cast<uint32_t>(MultiplyByFactor(a, PrepareFactor(b)));
}

}  // namespace zeltcrypt
