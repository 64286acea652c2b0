// The lenient decoder that stored texts rely on, on caller buffers: the
// exports' decoder, which allocates nothing (its rules are in
// Base64String.h).
#include "zeltcrypt/Base64String.h"

namespace zeltcrypt {

size_t Base64DecodeTo(const char* text, size_t n, unsigned char* bytes)
{
    unsigned char* out = bytes;
    const auto append = [&out](unsigned value) {
        *out++ = static_cast<unsigned char>(value & 255);  // every shift keeps eight bits
    };
    size_t i = 0;
    // Groups of four characters of the alphabet, as every encoder writes
    // them, make three bytes at once; the first group that is not one, and
    // all after it, go the lenient way below.
    for (; i + 4 <= n; i += 4) {
        const unsigned s0 = Base64ValueOf(text[i]), s1 = Base64ValueOf(text[i + 1]);
        const unsigned s2 = Base64ValueOf(text[i + 2]), s3 = Base64ValueOf(text[i + 3]);
        if ((s0 | s1 | s2 | s3) >= 64)  // "=" too is outside the alphabet
            break;
        const unsigned group = s0 << 18 | s1 << 12 | s2 << 6 | s3;
        append(group >> 16);
        append(group >> 8);
        append(group);
    }
    for (; i < n; i += 4) {
        const unsigned s0 = Base64ValueOf(text[i]);
        const unsigned s1 = i + 1 < n ? Base64ValueOf(text[i + 1]) : NotInAlphabet;
        append((s0 << 2) | ((s1 >> 4) & 3));
        if (i + 2 >= n || text[i + 2] == '=')
            break;
        const unsigned s2 = Base64ValueOf(text[i + 2]);
        append((s1 << 4) | ((s2 >> 2) & 15));
        if (i + 3 >= n || text[i + 3] == '=')
            break;
        const unsigned s3 = Base64ValueOf(text[i + 3]);
        append((s2 << 6) | s3);  // s3 unmasked: 255 makes the byte 255
    }
    return static_cast<size_t>(out - bytes);
}

}  // namespace zeltcrypt
