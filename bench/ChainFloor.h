/*
 * The calibrated floor (x86-64): the cipher's own chain of products for a
 * number of blocks, and nothing else, timed on the machine at hand beside the
 * exports. No key schedule, checks, Base64, copies or wipes; every product is
 * the library's cheapest form (a multiplication, an addition and a shift,
 * 5 cycles on the chain) without the select that a zero operand needs, so no
 * correct constant-time call can beat it.
 *
 * Encryption: the blocks in a row, each waiting for the one before (CBC), 8
 * rounds and the last half round each. Decryption: the inversion's longest
 * chain (26 products of two data words, up the tree, the root's 16 and down),
 * then the blocks side by side, as their chaining allows.
 */
#ifndef ZELTCRYPT_BENCH_CHAIN_FLOOR_H
#define ZELTCRYPT_BENCH_CHAIN_FLOOR_H

#include <stdint.h>

/* Factors and addends the rounds read, as round keys in memory (the same
 * for every round: their values do not change the time). */
static const uint64_t FloorKeys[6] = {
    0x9E3779B97F4A7C15ull, 0x1234, 0x5678, 0xBF58476D1CE4E5B9ull, 0x94D049BB133111EBull, 0x2545F4914F6CDD1Dull,
};

static inline uint64_t FloorProduct(uint64_t a, uint64_t factor)
{
    __asm__("imulq %[f], %[a]\n\taddq %[f], %[a]\n\tshrq $48, %[a]" : [a] "+r"(a) : [f] "r"(factor) : "cc");
    return a;
}

static inline uint64_t FloorAdd(uint64_t a, uint64_t b)
{
    __asm__("addw %w1, %w0" : "+r"(a) : "r"(b) : "cc");
    return a;
}

/* The product of two data words, as the inversion's: 7 cycles. */
static inline uint64_t FloorWide(uint64_t x, uint64_t y)
{
    uint64_t low, raised;
    __asm__("imulq %[y], %[p]\n\tmovzwl %w[p], %k[low]\n\tshrq $16, %[p]\n\tsubq %[p], %[low]\n\t"
            "leaq 65537(%[low]), %[raised]\n\tcmovbq %[raised], %[low]"
            : [low] "=&r"(low), [p] "+r"(x), [raised] "=&r"(raised) : [y] "r"(y) : "cc");
    return low;
}

/* One block's rounds on lanes blocks at once. */
static inline __attribute__((always_inline)) void FloorRounds(uint64_t (*x)[4], int lanes)
{
    for (int r = 0; r < 8; ++r) {
        const uint64_t *k = FloorKeys;
        for (int l = 0; l < lanes; ++l) {
            uint64_t x1 = FloorProduct(x[l][0], k[0]), x4 = FloorProduct(x[l][3], k[3]);
            const uint64_t a2 = FloorAdd(x[l][1], k[1]), a3 = FloorAdd(x[l][2], k[2]);
            uint64_t t0 = FloorProduct(x1 ^ a3, k[4]);
            const uint64_t t1 = FloorProduct(FloorAdd(t0, a2 ^ x4), k[5]);
            t0 = FloorAdd(t0, t1);
            x[l][0] = x1 ^ t1;
            x[l][1] = a3 ^ t1;
            x[l][2] = a2 ^ t0;
            x[l][3] = x4 ^ t0;
        }
    }
    for (int l = 0; l < lanes; ++l) {
        const uint64_t x2 = x[l][1];
        x[l][0] = FloorProduct(x[l][0], FloorKeys[0]);
        x[l][1] = FloorAdd(x[l][2], FloorKeys[1]);
        x[l][2] = FloorAdd(x2, FloorKeys[2]);
        x[l][3] = FloorProduct(x[l][3], FloorKeys[3]);
    }
}

static __attribute__((noinline)) uint64_t FloorEncrypt(uint64_t seed, int blocks)
{
    uint64_t x[1][4] = {{seed & 0xFFFF, seed >> 16 & 0xFFFF, seed >> 32 & 0xFFFF, seed >> 48}};
    for (int b = 0; b < blocks; ++b) {
        x[0][0] ^= (uint64_t)b;  /* the next plain block into the chaining value */
        FloorRounds(x, 1);
    }
    return x[0][0] ^ x[0][1] ^ x[0][2] ^ x[0][3];
}

static __attribute__((noinline)) uint64_t FloorDecrypt(uint64_t seed, int blocks)
{
    uint64_t root = (seed & 0xFFFF) + 1;
    for (int i = 0; i < 26; ++i)
        root = FloorWide(root, root);
    uint64_t x[3][4];
    for (int l = 0; l < 3; ++l)
        for (int i = 0; i < 4; ++i)
            x[l][i] = (root + (uint64_t)(4 * l + i)) & 0xFFFF;
    switch (blocks) {
    case 1: FloorRounds(x, 1); break;
    case 2: FloorRounds(x, 2); break;
    default: FloorRounds(x, 3); break;
    }
    return x[0][0] ^ x[1][1] ^ x[2][2];
}

#endif
