#include "zeltcrypt/Base64String.h"

#include <cstring>

namespace zeltcrypt {

const std::string Base64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

namespace {

constexpr unsigned char NotInAlphabet = 255;

// The value of every byte for one decoding: its position in Base64Alphabet,
// or 255. Taken from the alphabet once per call rather than by a search for
// each character; nothing outlives the call.
struct CharValues {
    unsigned char of[256];
    CharValues()
    {
        std::memset(of, NotInAlphabet, sizeof of);
        for (size_t p = 0; p < Base64Alphabet.size(); ++p)
            of[static_cast<unsigned char>(Base64Alphabet[p])] = static_cast<unsigned char>(p);
    }
    unsigned char operator()(char c) const { return of[static_cast<unsigned char>(c)]; }
};

}  // namespace

std::string Base64Encode(std::string bytes)
{
    const size_t n = bytes.size();
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const char* alphabet = Base64Alphabet.data();
    std::string text((n + 2) / 3 * 4, '=');
    char* out = text.data();
    size_t i = 0;
    for (; i + 3 <= n; i += 3, out += 4) {
        const unsigned group = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
        out[0] = alphabet[group >> 18];
        out[1] = alphabet[(group >> 12) & 63];
        out[2] = alphabet[(group >> 6) & 63];
        out[3] = alphabet[group & 63];
    }
    // A last group of one or two bytes; its missing bytes count as 0 and the
    // characters they alone would make stay "=".
    if (i < n) {
        const unsigned b0 = in[i], b1 = i + 1 < n ? in[i + 1] : 0;
        out[0] = alphabet[b0 >> 2];
        out[1] = alphabet[((b0 & 3) << 4) | (b1 >> 4)];
        if (i + 1 < n)
            out[2] = alphabet[(b1 & 15) << 2];
    }
    return text;
}

std::string Base64Decode(std::string text)
{
    const size_t n = text.size();
    const CharValues valueOf;
    std::string bytes((n + 3) / 4 * 3, '\0');
    char* const start = bytes.data();
    char* out = start;
    const auto append = [&out](unsigned value) {
        *out++ = static_cast<char>(value & 255);  // every shift keeps eight bits
    };
    for (size_t i = 0; i < n; i += 4) {
        const unsigned s0 = valueOf(text[i]);
        const unsigned s1 = i + 1 < n ? valueOf(text[i + 1]) : NotInAlphabet;
        append((s0 << 2) | ((s1 >> 4) & 3));
        if (i + 2 >= n || text[i + 2] == '=')
            break;
        const unsigned s2 = valueOf(text[i + 2]);
        append((s1 << 4) | ((s2 >> 2) & 15));
        if (i + 3 >= n || text[i + 3] == '=')
            break;
        const unsigned s3 = valueOf(text[i + 3]);
        append((s2 << 6) | s3);  // s3 unmasked: 255 makes the byte 255
    }
    bytes.resize(static_cast<size_t>(out - start));
    return bytes;
}

}  // namespace zeltcrypt
