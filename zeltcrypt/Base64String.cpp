#include "zeltcrypt/Base64String.h"

namespace zeltcrypt {
namespace {

constexpr unsigned char NotInAlphabet = 255;

// The value of every byte: its position in Base64Alphabet, or 255. Made
// from the alphabet by the compiler, so nothing is built at run time.
struct CharValues {
    unsigned char of[256];
};

constexpr CharValues MakeCharValues()
{
    CharValues values{};
    for (auto& value : values.of)
        value = NotInAlphabet;
    for (size_t p = 0; p < Base64Alphabet.size(); ++p)
        values.of[static_cast<unsigned char>(Base64Alphabet[p])] = static_cast<unsigned char>(p);
    return values;
}

constexpr CharValues Values = MakeCharValues();

unsigned ValueOf(char c)
{
    return Values.of[static_cast<unsigned char>(c)];
}

}  // namespace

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

size_t Base64DecodeTo(const char* text, size_t n, unsigned char* bytes)
{
    unsigned char* out = bytes;
    const auto append = [&out](unsigned value) {
        *out++ = static_cast<unsigned char>(value & 255);  // every shift keeps eight bits
    };
    for (size_t i = 0; i < n; i += 4) {
        const unsigned s0 = ValueOf(text[i]);
        const unsigned s1 = i + 1 < n ? ValueOf(text[i + 1]) : NotInAlphabet;
        append((s0 << 2) | ((s1 >> 4) & 3));
        if (i + 2 >= n || text[i + 2] == '=')
            break;
        const unsigned s2 = ValueOf(text[i + 2]);
        append((s1 << 4) | ((s2 >> 2) & 15));
        if (i + 3 >= n || text[i + 3] == '=')
            break;
        const unsigned s3 = ValueOf(text[i + 3]);
        append((s2 << 6) | s3);  // s3 unmasked: 255 makes the byte 255
    }
    return static_cast<size_t>(out - bytes);
}

std::string Base64Encode(std::string bytes)
{
    std::string text(Base64EncodedLength(bytes.size()), '\0');
    Base64EncodeTo(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), text.data());
    return text;
}

std::string Base64Decode(std::string text)
{
    std::string bytes(Base64DecodedCapacity(text.size()), '\0');
    bytes.resize(Base64DecodeTo(text.data(), text.size(),
                                reinterpret_cast<unsigned char*>(bytes.data())));
    return bytes;
}

}  // namespace zeltcrypt
