// The text format's encoder and its test of canonical texts (see
// TextFormat.h).
#include "TextFormat.h"

namespace zeltcrypt {
void Base64EncodeTo(const unsigned char* in, size_t n, char* out)
{
    const char* alphabet = Base64Alphabet.data();
    size_t i = 0;
    for (; i + 3 <= n; i += 3, out += 4) {
        const unsigned group = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
        out[0] = alphabet[group >> 18];
        out[1] = alphabet[(group >> 12) & 63];
        out[2] = alphabet[(group >> 6) & 63];
        out[3] = alphabet[group & 63];
    }
    // A last group of one or two bytes; its missing bytes count as 0 and the
    // characters they alone would make are "=".
    if (i < n) {
        const unsigned b0 = in[i], b1 = i + 1 < n ? in[i + 1] : 0;
        out[0] = alphabet[b0 >> 2];
        out[1] = alphabet[((b0 & 3) << 4) | (b1 >> 4)];
        out[2] = i + 1 < n ? alphabet[(b1 & 15) << 2] : '=';
        out[3] = '=';
    }
}

bool IsCanonicalText(const char* text, size_t n)
{
    const int padded = PaddedLengthOfText(n);
    if (padded <= 0)
        return padded == 0;
    // 8 and 16 bytes end in a group of 2 and of 1 byte: "=" and "==".
    const size_t pads = (3 - static_cast<size_t>(padded) % 3) % 3, characters = n - pads;
    for (size_t i = 0; i < n; ++i)
        if (i < characters ? Base64ValueOf(text[i]) == NotInAlphabet : text[i] != '=')
            return false;
    // The bits of the last character that fill no byte must be zero.
    const unsigned last = Base64ValueOf(text[characters - 1]);
    return pads == 0 || (last & (pads == 1 ? 3u : 15u)) == 0;
}

}  // namespace zeltcrypt
