#include "zeltcrypt/IdeaLanes.h"

#if defined(ZELTCRYPT_IDEA_LANES)

namespace zeltcrypt {
namespace {

constexpr int LaneBlocks = 4;

// The four words of a block travel as two vectors: A holds words 0 and 3
// (lanes 0 to 3 and 4 to 7, one lane a block), which the multiplicative
// subkeys meet, and B words 1 and 2, which the additive ones meet; so one
// product serves both multiplications of a round and one addition both
// additions. The halves trade places with a shuffle.
struct Lanes {
    __m128i a, b;
};

__m128i SwapHalves(__m128i v)
{
    return _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2));
}

// The bytes of each 16-bit word turned, as the cipher reads them (most
// significant first).
__m128i TurnWords(__m128i v)
{
    return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
}

// Two vectors of two blocks each (word-turned) into the lanes, and back.
Lanes Spread(__m128i first, __m128i second)
{
    const __m128i low = _mm_unpacklo_epi16(first, second), high = _mm_unpackhi_epi16(first, second);
    const __m128i words01 = _mm_unpacklo_epi16(low, high), words23 = _mm_unpackhi_epi16(low, high);
    const __m128i a = _mm_castpd_si128(_mm_move_sd(_mm_castsi128_pd(words23), _mm_castsi128_pd(words01)));
    const __m128i b = _mm_castpd_si128(
        _mm_shuffle_pd(_mm_castsi128_pd(words01), _mm_castsi128_pd(words23), 1));
    return {a, b};
}

void Gather(const Lanes& x, __m128i& first, __m128i& second)
{
    const __m128i words01 = _mm_unpacklo_epi64(x.a, x.b), words23 = _mm_unpackhi_epi64(x.b, x.a);
    const __m128i even = _mm_unpacklo_epi16(words01, words23), odd = _mm_unpackhi_epi16(words01, words23);
    first = _mm_unpacklo_epi16(even, odd);
    second = _mm_unpackhi_epi16(even, odd);
}

// Round r's subkeys, each in the lanes of the words it meets: factors for
// words 0 and 3, addends for words 1 and 2, and the two factors of the
// multiply-add structure in the low and the high half.
struct RoundKeys {
    __m128i outer, addend, inner;
};

// Subkey i of the four that v's low half holds in lanes 0 to 3, subkey j
// in lanes 4 to 7; and the same of its high half.
template <int i, int j>
__m128i FromLowHalf(__m128i v)
{
    const __m128i picked = _mm_shufflelo_epi16(v, _MM_SHUFFLE(j, j, i, i));
    return _mm_unpacklo_epi16(picked, picked);
}

template <int i, int j>
__m128i FromHighHalf(__m128i v)
{
    const __m128i picked = _mm_shufflehi_epi16(v, _MM_SHUFFLE(j, j, i, i));
    return _mm_unpackhi_epi16(picked, picked);
}

RoundKeys KeysOfRound(const uint16_t* subkey)
{
    const __m128i six = _mm_loadu_si128(reinterpret_cast<const __m128i*>(subkey));  // and two beyond
    return {FromLowHalf<0, 3>(six), FromLowHalf<1, 2>(six), FromHighHalf<0, 1>(six)};
}

void RunRounds(const uint16_t* subkey, Lanes& x)
{
    for (int r = 0; r < IdeaRounds; ++r) {
        const RoundKeys k = KeysOfRound(subkey + 6 * r);
        const __m128i outer = MultiplyLanes(x.a, k.outer);               // words 0 and 3
        const __m128i added = SwapHalves(_mm_add_epi16(x.b, k.addend));  // words 2 and 1
        // The multiply-add structure: t0 from the low half, t1 in the high.
        const __m128i s = _mm_xor_si128(outer, added);
        const __m128i t0 = SwapHalves(MultiplyLanes(s, k.inner));  // t0 in the high half
        const __m128i t1 = MultiplyLanes(_mm_add_epi16(s, t0), k.inner);
        const __m128i t = _mm_unpackhi_epi64(t1, _mm_add_epi16(t0, t1));  // t1 low, t0 + t1 high
        x.a = _mm_xor_si128(outer, t);
        x.b = _mm_xor_si128(added, t);
    }
    // The last half round, whose four subkeys end the schedule: no swap of
    // the middle words lies after it, so the one before is undone.
    const __m128i four = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(subkey + 6 * IdeaRounds));
    const __m128i outer = FromLowHalf<0, 3>(four), addend = FromLowHalf<1, 2>(four);
    x.a = MultiplyLanes(x.a, outer);
    x.b = _mm_add_epi16(SwapHalves(x.b), addend);
}

// x^65535 = x^(65537 - 2), the inverse by Fermat: x^3 raised to
// 4^0 + 4^1 + ... + 4^7 = 21845, each power of it taken in as soon as its
// two squarings are done. 23 products, 17 on the longest chain; fewer
// products make a longer chain (19 for 19), more products keep the
// multiplier too busy (30 for 16 were slower).
__m128i InvertEach(__m128i x)
{
    __m128i power = MultiplyLanes(SquareLanes(x), x);
    __m128i product = power;
#pragma GCC unroll 7
    for (int i = 1; i < 8; ++i) {
        power = SquareLanes(SquareLanes(power));
        product = MultiplyLanes(product, power);
    }
    return product;
}

// Leaves first to first + 7 as 16-bit words (65536 as 0), built in
// registers: a vector loaded from words stored just before would wait for
// them to reach the cache.
__m128i LeavesFrom(const uint64_t* leaf, int first)
{
    const auto word = [&](int i) { return static_cast<short>(leaf[first + i]); };
    return _mm_set_epi16(word(7), word(6), word(5), word(4), word(3), word(2), word(1), word(0));
}

void StoreInverses(__m128i v, uint64_t* inverse, int first, int count)
{
    alignas(16) uint16_t words[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(words), v);
    for (int i = 0; i < count; ++i)
        inverse[first + i] = words[i];
}

}  // namespace

// The leaves in three vectors, pairs of them multiplied lane by lane into
// one: lane i holds leaves i and i + 8, and lanes 0 and 1 leaves 16 and 17
// too. That one vector inverted, each leaf's inverse is the inverse of its
// lane times the lane's other leaves: 2 + 17 + 2 products on the longest
// chain, where the scalar tree has 26.
void InvertLeavesInLanes(const uint64_t* leaf, uint64_t* inverse)
{
    static_assert(IdeaInverseCount == 18, "two vectors of leaves and two more");
    const __m128i low = LeavesFrom(leaf, 0), high = LeavesFrom(leaf, 8);
    // The last two leaves from a general register, the lanes beyond them 1.
    const int lastTwo = static_cast<int>((leaf[16] & 0xFFFFu) | (leaf[17] & 0xFFFFu) << 16);
    const __m128i rest = _mm_or_si128(_mm_cvtsi32_si128(lastTwo), _mm_set_epi16(1, 1, 1, 1, 1, 1, 0, 0));
    const __m128i pairs = MultiplyLanes(low, high), lanes = MultiplyLanes(pairs, rest);
    const __m128i inverted = InvertEach(lanes);
    const __m128i pairsInverted = MultiplyLanes(inverted, rest);
    StoreInverses(MultiplyLanes(inverted, pairs), inverse, 16, 2);
    StoreInverses(MultiplyLanes(pairsInverted, high), inverse, 0, 8);
    StoreInverses(MultiplyLanes(pairsInverted, low), inverse, 8, 8);
}

void DecryptIdeaLanes(const IdeaSchedule& decryption, uint64_t& chain, const unsigned char* in,
                      unsigned char* out, int blocks)
{
    // Each block goes into and out of its half of a vector by itself, so
    // that no load spans stores of other sizes, which would wait for them
    // to reach the cache; lanes beyond the blocks hold zeros.
    unsigned char before[IdeaBlockSize];
    StoreIdeaBlock(before, chain);
    __m128i previous = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(before));
    for (int at = 0; at < blocks; at += LaneBlocks) {
        const int count = blocks - at < LaneBlocks ? blocks - at : LaneBlocks;
        __m128i block[LaneBlocks];
        for (int i = 0; i < LaneBlocks; ++i)
            block[i] = i < count ? _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + IdeaBlockSize * (at + i)))
                                 : _mm_setzero_si128();
        const __m128i first = _mm_unpacklo_epi64(block[0], block[1]), second = _mm_unpacklo_epi64(block[2], block[3]);
        Lanes x = Spread(TurnWords(first), TurnWords(second));
        RunRounds(decryption.subkey, x);
        __m128i plainFirst, plainSecond;
        Gather(x, plainFirst, plainSecond);
        plainFirst = _mm_xor_si128(TurnWords(plainFirst), _mm_unpacklo_epi64(previous, block[0]));
        plainSecond = _mm_xor_si128(TurnWords(plainSecond), _mm_unpacklo_epi64(block[1], block[2]));
        const __m128i plain[LaneBlocks] = {plainFirst, SwapHalves(plainFirst), plainSecond, SwapHalves(plainSecond)};
        for (int i = 0; i < count; ++i)
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + IdeaBlockSize * (at + i)), plain[i]);
        previous = block[count - 1];
    }
    _mm_storel_epi64(reinterpret_cast<__m128i*>(before), previous);
    chain = LoadIdeaBlock(before);
}

}  // namespace zeltcrypt

#endif
