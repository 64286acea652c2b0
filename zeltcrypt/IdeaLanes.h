// IDEA's rounds on up to four blocks at once, in the 16-bit lanes of SSE2
// vectors (every x86-64 machine has them): CBC decryption, whose blocks do
// not wait for each other, does in one vector operation what would be four
// times as many scalar ones. Constant time as the scalar rounds are: no
// branch and no table that depends on a key or a data word.
#pragma once

#include "zeltcrypt/Idea.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define ZELTCRYPT_IDEA_LANES 1

namespace zeltcrypt {

// a * k mod 65537 in each lane, 0 standing for 65536 in the operands and the
// result. For a and k from 1 to 65535, with a * k = hi * 2^16 + lo, the
// product is lo - hi, plus 1 where lo < hi (then lo - hi + 65537, which is
// 65536 at most and so 0 mod 2^16). Where a or k is 0 (that is -1), lo and
// hi are 0 and the product is 1 - a - k, which the correction alone gives;
// the correction is made from the operands, beside the multiplication.
inline __m128i MultiplyLanes(__m128i a, __m128i k)
{
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1), bias = _mm_set1_epi16(-0x8000);
    const __m128i lo = _mm_mullo_epi16(a, k), hi = _mm_mulhi_epu16(a, k);
    // -1 where lo < hi: SSE2 compares words as signed only, so both are
    // biased by 2^15 first.
    const __m128i borrow = _mm_cmpgt_epi16(_mm_xor_si128(hi, bias), _mm_xor_si128(lo, bias));
    const __m128i either = _mm_or_si128(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(k, zero));
    const __m128i fix = _mm_and_si128(either, _mm_sub_epi16(_mm_sub_epi16(one, a), k));
    // The correction joins lo - hi while the borrow is still being found:
    // the empty asm keeps the compiler from putting it after the borrow,
    // a cycle later on the chain.
    __m128i sum = _mm_add_epi16(_mm_sub_epi16(lo, hi), fix);
    __asm__("" : "+x"(sum));
    return _mm_sub_epi16(sum, borrow);
}

// a * a mod 65537 in each lane: where a is 0 (-1) the square is 1, so the
// correction is a comparison alone.
inline __m128i SquareLanes(__m128i a)
{
    const __m128i bias = _mm_set1_epi16(-0x8000);
    const __m128i lo = _mm_mullo_epi16(a, a), hi = _mm_mulhi_epu16(a, a);
    const __m128i borrow = _mm_cmpgt_epi16(_mm_xor_si128(hi, bias), _mm_xor_si128(lo, bias));
    __m128i sum = _mm_sub_epi16(_mm_sub_epi16(lo, hi), _mm_cmpeq_epi16(a, _mm_setzero_si128()));
    __asm__("" : "+x"(sum));
    return _mm_sub_epi16(sum, borrow);
}

// The inverses mod 65537 of the 18 multiplicative subkeys, given and
// returned as for the product tree of the scalar form (values 1 to 65536
// in the tree's leaves), all in three vectors at once.
void InvertLeavesInLanes(const uint64_t* leaf, uint64_t* inverse);

// CBC decryption of whole blocks under the decryption schedule, four at a
// time; chain as for DecryptIdeaCbc. in and out are apart.
void DecryptIdeaLanes(const IdeaSchedule& decryption, uint64_t& chain, const unsigned char* in,
                      unsigned char* out, int blocks);

}  // namespace zeltcrypt

#endif
