// The IDEA block cipher: 64-bit blocks, 128-bit key, 8.5 rounds, 52 16-bit
// subkeys. Words are loaded and stored most significant byte first on every
// machine, and nothing depends on key or data through a branch or a table.
#pragma once

#include "zeltcrypt/ByteOrder.h"
#include "zeltcrypt/IdeaMultiply.h"

#include <cstdint>

namespace zeltcrypt {

constexpr int IdeaKeyLength = 16;
constexpr int IdeaBlockSize = 8;
constexpr int IdeaRounds = 8;
constexpr int IdeaSubkeyCount = 6 * IdeaRounds + 4;

// The 52 subkeys of one direction, in the cipher's order. Whoever holds one
// wipes it.
struct IdeaSchedule {
    uint16_t subkey[IdeaSubkeyCount];
};

// A schedule made ready for the rounds: the four multiplicative subkeys of
// each round (and two of the last half round) as factors, the two additive
// ones as they are.
struct IdeaRoundKeys {
    Factor factor[4 * IdeaRounds + 2];
    uint32_t addend[2 * IdeaRounds + 2];
};

// The encryption schedule of a 16-byte key, the key's first byte most
// significant.
void ExpandIdeaKey(const unsigned char* key, IdeaSchedule& encryption);

// The decryption schedule that undoes encryption: additive inverses mod
// 65536 and multiplicative inverses mod 65537, in reverse round order. The
// inversion works in tree, which the caller wipes with its other secrets;
// the form without it wipes its own.
constexpr int IdeaInverseCount = 2 * (IdeaRounds + 1);  // two multiplicative subkeys a round
struct InverseTree {
    uint64_t product[2 * IdeaInverseCount];
    uint64_t inverse[2 * IdeaInverseCount];
};
void InvertIdeaSchedule(const IdeaSchedule& encryption, IdeaSchedule& decryption, InverseTree& tree);
void InvertIdeaSchedule(const IdeaSchedule& encryption, IdeaSchedule& decryption);

// The round keys of a schedule, which the caller wipes.
void PrepareIdeaRoundKeys(const IdeaSchedule& schedule, IdeaRoundKeys& keys);

// The round keys of CBC decryption, whose blocks do not wait for each other:
// the factors in the form that issues fewest instructions.
struct IdeaDecryptionKeys {
    OffsetFactor factor[4 * IdeaRounds + 2];
    uint32_t addend[2 * IdeaRounds + 2];
};

// The round keys of decryption straight from the 16-byte key: the
// encryption subkeys are taken from the key as the inversion needs them,
// what needs no inverse is made ready while the inversion's chain runs,
// and no schedule of either direction is stored and read back. The keys
// of InvertIdeaSchedule's result for the key's schedule; tree as there;
// the caller wipes keys.
void PrepareIdeaDecryptionKeys(const unsigned char* key, IdeaDecryptionKeys& keys, InverseTree& tree);

// CBC over whole blocks. chain holds the chaining value (the IV, or the
// cipher block before in), its first byte most significant, and receives
// the one after the last block. in and out are apart.
// Encryption is one chain of products from block to block: it keeps the
// chaining value in registers and, unless keysReady, makes keys from the
// 16-byte key on the way through the first block, in the slots that chain
// leaves idle. Decryption's blocks do not wait for each other: it runs up
// to three side by side, with keys made ready before.
void EncryptIdeaCbc(const unsigned char* key, IdeaRoundKeys& keys, bool keysReady, uint64_t& chain,
                    const unsigned char* in, unsigned char* out, int blocks);
void DecryptIdeaCbc(const IdeaDecryptionKeys& keys, uint64_t& chain, const unsigned char* in, unsigned char* out,
                    int blocks);

// Blocks through the cipher one by one under either schedule (no
// chaining); in and out may be the same bytes.
void CryptIdeaBlocks(const IdeaSchedule& schedule, const unsigned char* in, unsigned char* out,
                     int blocks);

inline void CryptIdeaBlock(const IdeaSchedule& schedule, const unsigned char* in, unsigned char* out)
{
    CryptIdeaBlocks(schedule, in, out, 1);
}

}  // namespace zeltcrypt
