// The IDEA block cipher in constant time: the key schedule, its inversion
// by a product tree, the round keys, and the rounds for CBC in either
// direction (what each is for is in Idea.h).
#include "zeltcrypt/Idea.h"

#include "Wipe.h"

#include <type_traits>

namespace zeltcrypt {
namespace {

constexpr int Rounds = IdeaRounds;
constexpr int InverseCount = IdeaInverseCount;

uint32_t Negate(uint32_t word)
{
    return (0x10000u - word) & 0xFFFFu;
}

// A square reduced only to low - high, -65536 to 65535: the square of
// that is again at most 2^32, so the squarings' chain takes no select.
int64_t SquareLazily(int64_t r)
{
    const uint64_t square = static_cast<uint64_t>(r * r);
    return static_cast<int64_t>(square & 0xFFFFu) - static_cast<int64_t>(square >> 16);
}

// The lazy form as 1 to 65536, as the products take it (never 0: 65537 is
// prime and no value is 0 mod 65537).
uint64_t SettleLazy(int64_t r)
{
    return NativeSelect::IfNegative(r, static_cast<uint64_t>(r + 65537), static_cast<uint64_t>(r));
}

// x^65535 = x^(65537 - 2), the inverse mod 65537 by Fermat: the product of
// x^(2^i) for i = 0 to 15. The squarings, two cycles shorter each
// without the select, bound the chain; each settled power is taken into
// one of two products by turns, so that neither falls behind them.
uint64_t InvertWide(uint64_t x)
{
    int64_t power = static_cast<int64_t>(x);
    uint64_t even = x, odd = 1;
#pragma GCC unroll 16
    for (int i = 1; i < 16; ++i) {
        power = SquareLazily(power);
        const uint64_t settled = SettleLazy(power);
        if (i == 1)
            odd = settled;
        else if (i % 2 == 0)
            even = MultiplyWide(even, settled);
        else
            odd = MultiplyWide(odd, settled);
    }
    return MultiplyWide(even, odd);
}

// All inverses from one inversion, by a product tree: products of pairs up
// to the root, the root inverted, then each node's inverse times its
// sibling's product down to the leaves. The longest chain is 2 * 5 + 16
// products, where a serial batch (Montgomery's trick) has 3 * 18 - 1.
// The tree is laid out as a heap: node i has the children 2i and 2i + 1,
// and the values and their inverses are the leaves, from InverseCount on.
// No value is 0 mod 65537, so none needs a special case.
// In two halves, up to the root's inverse and down from it, so that a
// caller can put work that waits for neither between them.
void InvertUpToRoot(InverseTree& tree)
{
    constexpr int n = InverseCount;
    uint64_t* product = tree.product;
#pragma GCC unroll 18
    for (int i = n - 1; i >= 1; --i)
        product[i] = MultiplyWide(product[2 * i], product[2 * i + 1]);
    tree.inverse[1] = InvertWide(product[1]);
}

void InvertDownToLeaves(InverseTree& tree)
{
    constexpr int n = InverseCount;
    const uint64_t* product = tree.product;
    uint64_t* inverse = tree.inverse;
#pragma GCC unroll 18
    for (int i = 1; i < n; ++i) {
        inverse[2 * i] = MultiplyWide(inverse[i], product[2 * i + 1]);
        inverse[2 * i + 1] = MultiplyWide(inverse[i], product[2 * i]);
    }
}

using Words = uint64_t[4];  // 16-bit words in 64 bits, so that none is zero-extended for a product

void SplitBlock(uint64_t block, Words& x)
{
    for (int i = 0; i < 4; ++i)
        x[i] = block >> (48 - 16 * i) & 0xFFFFu;
}

uint64_t JoinBlock(const Words& x)
{
    uint64_t block = 0;
    for (int i = 0; i < 4; ++i)
        block = block << 16 | x[i];
    return block;
}

// Where the rounds take their subkeys: from round keys made ready before,
// or from the subkeys themselves, each factor made ready on the way and
// kept for the blocks that follow. The second lets the preparation fill
// the issue slots that the first block's chain of products leaves idle,
// instead of delaying that chain's start.
template <typename RoundKeys = IdeaRoundKeys>
struct ReadyKeys {
    static constexpr bool PreparesOnTheWay = false;
    const RoundKeys& keys;
    auto FactorAt(int i) const { return keys.factor[i]; }
    uint32_t AddendAt(int i) const { return keys.addend[i]; }
};

// The subkeys of a schedule made before.
struct ScheduleSubkeys {
    const uint16_t* subkey;
    uint32_t At(int n) const { return subkey[n]; }
};

// The subkeys straight from the key, as encryption's first block and
// decryption's inversion take them: no schedule is stored in front of the
// first product and loaded back on its way. Group n / 8 of the schedule is the key turned left by 25 bits
// n / 8 times (see ExpandIdeaKey), so subkey n is the 16 bits of the key
// from bit 25 * (n / 8) + 16 * (n % 8) on, counted from its first bit and
// round its end. With n a constant, as in the rounds written out, that is
// a shift or two and a mask.
struct KeySubkeys {
    uint64_t high, low;  // the key's first and last 8 bytes, most significant first
    __attribute__((always_inline)) uint32_t At(int n) const
    {
        const int from = (25 * (n / 8) + 16 * (n % 8)) % 128;
        const uint64_t first = from < 64 ? high : low, second = from < 64 ? low : high;
        const int in = from % 64;
        const uint64_t bits = in <= 48 ? first >> (48 - in) : first << (in - 48) | second >> (112 - in);
        return static_cast<uint32_t>(bits & 0xFFFFu);
    }
};

template <typename Subkeys>
struct KeysOnTheWay {
    static constexpr bool PreparesOnTheWay = true;
    const Subkeys subkeys;
    IdeaRoundKeys& keys;
    // Factor 4r + j of round r is subkey 6r + 0, 3, 4 or 5; addend 2r + j
    // is subkey 6r + 1 or 2.
    __attribute__((always_inline)) Factor FactorAt(int i) const
    {
        const int j = i % 4;
        return keys.factor[i] = PrepareFactor(subkeys.At(6 * (i / 4) + (j == 0 ? 0 : j + 2)));
    }
    __attribute__((always_inline)) uint32_t AddendAt(int i) const
    {
        return keys.addend[i] = subkeys.At(6 * (i / 2) + 1 + i % 2);
    }
};

// The products that lie on a block's chain: for a single block of
// decryption, which waits for that chain rather than for what it issues,
// by the select; otherwise by the factor's own form. (Two and three blocks
// side by side issue more than one, and two with the select were slower.)
template <int lanes, typename FactorType>
__attribute__((always_inline)) inline uint64_t MultiplyOnChain(uint64_t a, const FactorType& factor)
{
    if constexpr (std::is_same_v<FactorType, OffsetFactor> && lanes == 1)
        return MultiplyBySelect(a, factor);
    else
        return MultiplyByFactor(a, factor);
}

// The rounds on lanes blocks at once, each round applied to all of them
// before the next, so that their independent chains overlap. With the count
// fixed the words live in registers. Every word that leaves is 16 bits.
template <int lanes, typename Keys>
__attribute__((always_inline)) inline void RunRounds(const Keys& keys, Words (&x)[lanes])
{
    const auto round = [&](int r) __attribute__((always_inline)) {
        const auto f0 = keys.FactorAt(4 * r), f1 = keys.FactorAt(4 * r + 1);
        const auto f2 = keys.FactorAt(4 * r + 2), f3 = keys.FactorAt(4 * r + 3);
        const uint32_t k1 = keys.AddendAt(2 * r), k2 = keys.AddendAt(2 * r + 1);
        for (int l = 0; l < lanes; ++l) {
            uint64_t x1 = MultiplyOnChain<lanes>(x[l][0], f0);
            const uint64_t a2 = AddWords(x[l][1], k1);
            const uint64_t a3 = AddWords(x[l][2], k2);
            uint64_t x4 = MultiplyByFactor(x[l][3], f1);
            // The multiply-add structure, then the swap of the middle words.
            uint64_t t0 = MultiplyOnChain<lanes>(x1 ^ a3, f2);
            const uint64_t t1 = MultiplySumByFactor(t0, a2 ^ x4, f3);
            t0 = AddWords(t0, t1);
            x1 ^= t1;
            x4 ^= t0;
            x[l][0] = x1;
            x[l][1] = a3 ^ t1;
            x[l][2] = a2 ^ t0;
            x[l][3] = x4;
        }
    };
    // Preparing keys on the way needs the rounds written out, so that
    // every subkey's place is a constant and nothing is spilled; the other
    // rounds are smaller as a loop and as fast.
    if constexpr (Keys::PreparesOnTheWay) {
#pragma GCC unroll 8
        for (int r = 0; r < Rounds; ++r)
            round(r);
    } else {
        for (int r = 0; r < Rounds; ++r)
            round(r);
    }
    // The last half round undoes the last swap.
    const auto f0 = keys.FactorAt(4 * Rounds), f1 = keys.FactorAt(4 * Rounds + 1);
    const uint32_t k1 = keys.AddendAt(2 * Rounds), k2 = keys.AddendAt(2 * Rounds + 1);
    for (int l = 0; l < lanes; ++l) {
        const uint64_t x2 = x[l][1];
        x[l][0] = MultiplyOnChain<lanes>(x[l][0], f0);
        x[l][1] = AddWords(x[l][2], k1);
        x[l][2] = AddWords(x2, k2);
        x[l][3] = MultiplyOnChain<lanes>(x[l][3], f1);
    }
}

constexpr int Lanes = 3;  // the blocks of the longest password

template <int lanes>
void DecryptLanes(const ReadyKeys<IdeaDecryptionKeys>& keys, uint64_t& chain, const unsigned char* in,
                  unsigned char* out)
{
    uint64_t cipher[lanes];
    Words x[lanes];
    for (int l = 0; l < lanes; ++l) {
        cipher[l] = LoadBigEndian(in + IdeaBlockSize * l);
        SplitBlock(cipher[l], x[l]);
    }
    RunRounds(keys, x);
    for (int l = 0; l < lanes; ++l)
        StoreBigEndian(out + IdeaBlockSize * l, JoinBlock(x[l]) ^ (l == 0 ? chain : cipher[l - 1]));
    chain = cipher[lanes - 1];
}

void DecryptGroup(const ReadyKeys<IdeaDecryptionKeys>& keys, uint64_t& chain, const unsigned char* in,
                  unsigned char* out, int count)
{
    switch (count) {
    case 1: DecryptLanes<1>(keys, chain, in, out); break;
    case 2: DecryptLanes<2>(keys, chain, in, out); break;
    default: DecryptLanes<Lanes>(keys, chain, in, out); break;
    }
}

// The decryption schedule from the encryption one (the subkeys of a
// schedule or straight from the key), each subkey handed to
// put with its place (6r + j of round r): the additive ones as 16-bit
// words, the multiplicative ones as 1 to 65536. Decryption round
// r undoes encryption round 8 - r. Its two additive subkeys trade places,
// except in the outer half rounds, where no swap of the middle words lies
// between. What needs no inverse is put while the root is inverted, after
// the root's products in the order of the instructions: there it fills the
// slots that the root's chain of 16 products leaves idle, where put first
// it came before the start of the whole chain.
template <typename Subkeys, typename Put>
__attribute__((always_inline)) inline void InvertInto(const Subkeys& e, InverseTree& tree, const Put& put)
{
    uint64_t* leaf = tree.product + InverseCount;
#pragma GCC unroll 9
    for (int r = 0; r <= Rounds; ++r) {
        leaf[2 * r] = WidenWord(e.At(6 * r));
        leaf[2 * r + 1] = WidenWord(e.At(6 * r + 3));
    }
    InvertUpToRoot(tree);
#pragma GCC unroll 9
    for (int r = 0; r <= Rounds; ++r) {
        const int from = 6 * (Rounds - r);
        const bool outer = r == 0 || r == Rounds;
        put(6 * r + 1, Negate(e.At(from + (outer ? 1 : 2))));
        put(6 * r + 2, Negate(e.At(from + (outer ? 2 : 1))));
        if (r < Rounds) {
            put(6 * r + 4, WidenWord(e.At(from - 2)));
            put(6 * r + 5, WidenWord(e.At(from - 1)));
        }
    }
    InvertDownToLeaves(tree);
    const uint64_t* inverses = tree.inverse + InverseCount;
#pragma GCC unroll 9
    for (int r = 0; r <= Rounds; ++r) {
        put(6 * r, inverses[2 * (Rounds - r)]);
        put(6 * r + 3, inverses[2 * (Rounds - r) + 1]);
    }
}

}  // namespace

void ExpandIdeaKey(const unsigned char* key, IdeaSchedule& encryption)
{
    // Each group of eight subkeys is the key as it stands, and the key then
    // turns left by 25 bits.
    uint64_t high = LoadBigEndian(key), low = LoadBigEndian(key + 8);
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

void InvertIdeaSchedule(const IdeaSchedule& encryption, IdeaSchedule& decryption, InverseTree& tree)
{
    InvertInto(ScheduleSubkeys{encryption.subkey}, tree, [&decryption](int i, uint64_t value) {
        decryption.subkey[i] = static_cast<uint16_t>(value);  // 65536 as 0
    });
}

void PrepareIdeaDecryptionKeys(const unsigned char* key, IdeaDecryptionKeys& keys, InverseTree& tree)
{
    // Subkey 6r + j of decryption round r, as the rounds take it (see
    // KeysOnTheWay): j = 1 and 2 are addends, the others factors.
    InvertInto(KeySubkeys{LoadBigEndian(key), LoadBigEndian(key + 8)}, tree, [&keys](int i, uint64_t value) {
        const int r = i / 6, j = i % 6;
        if (j == 1 || j == 2)
            keys.addend[2 * r + j - 1] = static_cast<uint32_t>(value);
        else
            keys.factor[4 * r + (j == 0 ? 0 : j - 2)] = PrepareOffsetFactor(value);
    });
}

void InvertIdeaSchedule(const IdeaSchedule& encryption, IdeaSchedule& decryption)
{
    Wiped<InverseTree> tree;
    InvertIdeaSchedule(encryption, decryption, tree);
}

void PrepareIdeaRoundKeys(const IdeaSchedule& schedule, IdeaRoundKeys& keys)
{
    const KeysOnTheWay<ScheduleSubkeys> preparing{{schedule.subkey}, keys};
#pragma GCC unroll 34
    for (int i = 0; i < 4 * Rounds + 2; ++i)
        preparing.FactorAt(i);
#pragma GCC unroll 18
    for (int i = 0; i < 2 * Rounds + 2; ++i)
        preparing.AddendAt(i);
}

// At the start of a cache line, as DecryptIdeaCbc below, whatever the
// build's alignment of functions: where the other functions of the library
// moved it within its lines had cost encryption 70 to 95 cycles a call.
__attribute__((aligned(64))) void EncryptIdeaCbc(const unsigned char* key, IdeaRoundKeys& keys, bool keysReady,
                                                 uint64_t& chain, const unsigned char* in, unsigned char* out,
                                                 int blocks)
{
    Words x[1], plain;
    SplitBlock(chain, x[0]);
    for (int b = 0; b < blocks; ++b) {
        SplitBlock(LoadBigEndian(in + IdeaBlockSize * b), plain);
        for (int i = 0; i < 4; ++i)
            x[0][i] ^= plain[i];
        if (b == 0 && !keysReady)
            RunRounds(KeysOnTheWay<KeySubkeys>{{LoadBigEndian(key), LoadBigEndian(key + 8)}, keys}, x);
        else
            RunRounds(ReadyKeys<>{keys}, x);
        StoreBigEndian(out + IdeaBlockSize * b, JoinBlock(x[0]));
    }
    chain = JoinBlock(x[0]);
}

// At the start of a cache line, so that where its rounds' loops lie does
// not depend on the size of the code before it: a change elsewhere in the
// library had moved them and cost decryption up to 22 cycles a call.
__attribute__((aligned(64))) void DecryptIdeaCbc(const IdeaDecryptionKeys& keys, uint64_t& chain,
                                                 const unsigned char* in, unsigned char* out, int blocks)
{
    for (int at = 0; at < blocks; at += Lanes) {
        const unsigned char* from = in + IdeaBlockSize * at;
        unsigned char* to = out + IdeaBlockSize * at;
        const int count = blocks - at < Lanes ? blocks - at : Lanes;
        DecryptGroup(ReadyKeys<IdeaDecryptionKeys>{keys}, chain, from, to, count);
    }
}

void CryptIdeaBlocks(const IdeaSchedule& schedule, const unsigned char* in, unsigned char* out,
                     int blocks)
{
    Wiped<IdeaRoundKeys> keys;
    PrepareIdeaRoundKeys(schedule, keys);
    for (int b = 0; b < blocks; ++b) {
        Words x[1];
        SplitBlock(LoadBigEndian(in + IdeaBlockSize * b), x[0]);
        RunRounds(ReadyKeys<>{keys}, x);
        StoreBigEndian(out + IdeaBlockSize * b, JoinBlock(x[0]));
    }
}

}  // namespace zeltcrypt
