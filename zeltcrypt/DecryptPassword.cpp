// DecryptPassword: the checks of the arguments, the key text's and the
// text's lengths measured, the text decoded by the lenient rules and
// deciphered, and the password's length found and copied out in constant
// time; the body runs apart and the export burns its stack.
#include "zeltcrypt/zeltcrypt.h"

#include "zeltcrypt/Base64String.h"
#include "zeltcrypt/Boundary.h"

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zeltcrypt {
namespace {

// Bit k set for each byte k of word that equals value: the zero bytes of
// the XOR found without a carry between bytes, then their top bits
// gathered into the top byte by one multiplication.
unsigned BytesEqual(uint64_t word, unsigned char value)
{
    constexpr uint64_t Low7 = 0x7F7F7F7F7F7F7F7Full, Gather = 0x0102040810204080ull;
    const uint64_t x = word ^ (value * 0x0101010101010101ull);
    const uint64_t zero = ~(((x & Low7) + Low7) | x | Low7);  // 0x80 in each byte that is 0
    return static_cast<unsigned>(((zero >> 7) * Gather) >> 56);
}

// The length of the password in plain: up to its first zero byte, if
// any, without the trailing spaces. Encryption appended the spaces; a
// password's own trailing spaces are indistinguishable from them and go too.
// All 24 bytes are looked at by the same instructions, a bit for each, so
// that the time of a call tells nothing of the password's length; only
// decoded (which the public text gives) says where they end.
unsigned MeasurePassword(const unsigned char* plain, int decoded)
{
    static_assert(MaxPassword == 24 && WorkBufferSize >= 24, "three words of plain bytes");
    unsigned ends = ~0u << decoded, spaces = 0;  // the bytes past the decoded ones end it too
    for (int w = 0; w < 3; ++w) {
        const uint64_t word = LoadLittleEndian(plain + 8 * w);
        ends |= BytesEqual(word, 0) << (8 * w);
        spaces |= BytesEqual(word, ' ') << (8 * w);
    }
    const unsigned before = (1u << __builtin_ctz(ends)) - 1;  // ends has a bit from 24 on: ctz <= 24
    const unsigned kept = before & ~spaces;
    // One past kept's highest bit, or 0 for none, without a test of kept.
    const unsigned none = static_cast<unsigned>((static_cast<uint64_t>(kept) - 1) >> 63);
    return 32u - static_cast<unsigned>(__builtin_clz(kept | 1u)) - none;
}

// The output convention for a password of a secret length: the bytes
// from length on are zeroed in plain by masks, a word at a time, then the
// decoded bytes (a public number) are copied and the rest of out zeroed,
// so that neither the copy nor the terminating zero depends on the length.
void CopyPasswordOut(char* out, int outSize, unsigned char* plain, int decoded, unsigned length)
{
    for (int w = 0; w < 3; ++w) {
        // How many of the word's bytes belong to the password, 0 to 8.
        int inWord = static_cast<int>(length) - 8 * w;
        inWord &= ~(inWord >> 31);
        inWord = 8 - ((8 - inWord) & ~((8 - inWord) >> 31));
        const unsigned half = 4u * static_cast<unsigned>(inWord);  // two shifts, so that 8 bytes shift by 64 in all
        const uint64_t keep = ~(~0ull << half << half);
        StoreLittleEndian(plain + 8 * w, LoadLittleEndian(plain + 8 * w) & keep);
    }
    const int chosen = outSize < decoded ? outSize : decoded;
    std::memcpy(out, plain, static_cast<size_t>(chosen));
    std::memset(out + chosen, 0, static_cast<size_t>(outSize - chosen));
}

#if defined(__SSE2__)
// MeasurePassword and CopyPasswordOut in one, 16 bytes at a time, for an
// out with room for the whole buffer: the flags of all 24 bytes come from
// two compares each, the kept bytes are masked in registers and stored
// with the buffer's zeros after them: no word is stored only to be loaded
// again, and the C library is called only for the zeros of an out larger
// than the buffer. The words are loaded as the cipher
// stored them, 8 bytes at a time, so that its stores are forwarded.
void TrimIntoOut(char* out, int outSize, const unsigned char* plain, int decoded)
{
    static_assert(WorkBufferSize == 33, "two vectors and a terminating zero");
    const __m128i low = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(plain)),
                                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(plain + 8)));
    const __m128i high = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(plain + 16));  // bytes 24 on zero
    const __m128i zero = _mm_setzero_si128(), space = _mm_set1_epi8(' ');
    const unsigned ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, zero)) |
                                                _mm_movemask_epi8(_mm_cmpeq_epi8(high, zero)) << 16) |
                          ~0u << decoded;  // high's bytes 24 on end it too: ends is never 0
    const unsigned spaces = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, space)) |
                                                  _mm_movemask_epi8(_mm_cmpeq_epi8(high, space)) << 16);
    const unsigned kept = (ends - 1) & ~ends & ~spaces;  // the bytes before the first end, but spaces
    const unsigned none = static_cast<unsigned>((static_cast<uint64_t>(kept) - 1) >> 63);
    const int length = 32 - __builtin_clz(kept | 1u) - static_cast<int>(none);
    const __m128i lengths = _mm_set1_epi8(static_cast<char>(length));
    const __m128i lowKept = _mm_cmpgt_epi8(lengths, _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    const __m128i highKept =
        _mm_cmpgt_epi8(lengths, _mm_setr_epi8(16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_and_si128(low, lowKept));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_and_si128(high, highKept));
    out[32] = '\0';
    if (outSize > WorkBufferSize)
        std::memset(out + WorkBufferSize, 0, static_cast<size_t>(outSize - WorkBufferSize));
}
#endif

ZELTCRYPT_APART int DecryptWithChecks(const char* key, const char* text, char* out, int outSize)
{
    if (!key || !text || !out || outSize <= 0)
        return ZELTCRYPT_BAD_ARGUMENT;
    const int length = MeasureText(text, MaxText);
    if (length == 0)
        out[0] = '\0';  // before the key check, so a refused empty text still clears out[0]
    const int keyLength = MeasureText(key, MaxKeyText);
    if (keyLength > MaxKeyText)
        return ZELTCRYPT_KEY_TOO_LONG;
    if (length > MaxText)
        return ZELTCRYPT_INPUT_TOO_LONG;
    if (outSize < 3 * length / 4)
        return ZELTCRYPT_OUT_TOO_SMALL;

    // The cipher reads the key buffer's first 16 bytes: a key text that
    // long or longer gives them itself.
    WorkBuffers buffers;
    const unsigned char* keyBytes = reinterpret_cast<const unsigned char*>(key);
    if (keyLength < IdeaKeyLength) {
        CopyKeyIn(buffers, key, keyLength);
        keyBytes = buffers.key;
    }
    std::memset(buffers.plain, 0, WorkBufferSize);  // so that all 24 bytes are known past the decoded ones
    // At most 32 characters decode to at most 24 bytes, so plain has room
    // for them.
    unsigned char bytes[Base64DecodedCapacity(MaxText)];
    const int decoded = static_cast<int>(Base64DecodeTo(text, static_cast<size_t>(length), bytes));
    DecryptIdeaCbcForTheBurn(keyBytes, bytes, decoded, buffers.plain);
#if defined(__SSE2__)
    if (outSize >= WorkBufferSize) {
        TrimIntoOut(out, outSize, buffers.plain, decoded);
        return ZELTCRYPT_OK;
    }
#endif
    CopyPasswordOut(out, outSize, buffers.plain, decoded, MeasurePassword(buffers.plain, decoded));
    return ZELTCRYPT_OK;
}

}  // namespace
}  // namespace zeltcrypt

extern "C" ZELTCRYPT_API ZELTCRYPT_ZERO_REGISTERS int DecryptPassword(const char* key, const char* text, char* out,
                                             int outSize)
{
    return zeltcrypt::RunGuarded<zeltcrypt::DecryptBodyDepth>(zeltcrypt::DecryptWithChecks, key, text, out, outSize);
}
