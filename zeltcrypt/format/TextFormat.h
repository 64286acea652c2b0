// The format of the encrypted password text, in one home: the alphabet,
// the encoder and the decode table of its Base64, the lengths of padded
// passwords and of texts, and which texts are canonical (exactly what an
// encryptor writes). The exports, the string codec and the tool all take
// them from here; CBase64 keeps its own codec, as its contract says.
#pragma once

#include <cstddef>
#include <string_view>

namespace zeltcrypt {

// The 64 characters of the standard alphabet. Constant-initialised and
// never destroyed, so it holds them for the whole life of the process:
// before the library's own initialisation has run and after its static
// destruction, when hosts still call from exit handlers or late threads.
inline constexpr std::string_view Base64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The decode table: every byte's position in the alphabet, or
// NotInAlphabet. Made from the alphabet by the compiler, so nothing is
// built at run time; inline, since the decoder looks up every character.
constexpr unsigned char NotInAlphabet = 255;
struct Base64Values {
    unsigned char of[256];
};
constexpr Base64Values MakeBase64Values()
{
    Base64Values values{};
    for (auto& value : values.of)
        value = NotInAlphabet;
    for (size_t p = 0; p < Base64Alphabet.size(); ++p)
        values.of[static_cast<unsigned char>(Base64Alphabet[p])] = static_cast<unsigned char>(p);
    return values;
}
inline constexpr Base64Values Base64Table = MakeBase64Values();

inline unsigned char Base64ValueOf(char c)
{
    return Base64Table.of[static_cast<unsigned char>(c)];
}

// Standard Base64 (RFC 4648 section 4) with "=" padding and no line
// breaks: Base64EncodedLength(n) characters for n bytes, and no zero byte.
constexpr size_t Base64EncodedLength(size_t n) { return (n + 2) / 3 * 4; }
constexpr size_t Base64DecodedCapacity(size_t n) { return (n + 3) / 4 * 3; }
void Base64EncodeTo(const unsigned char* bytes, size_t n, char* text);

// A password of length bytes filled with spaces to whole 8-byte blocks.
constexpr size_t PaddedLength(size_t length) { return (length + 7) / 8 * 8; }
// The length of the text of a password of length bytes: 0, 12, 24 or 32.
constexpr size_t TextLength(size_t length) { return Base64EncodedLength(PaddedLength(length)); }
// The padded length that a text of length characters was enciphered from;
// -1 for a length that no text has.
constexpr int PaddedLengthOfText(size_t length)
{
    for (size_t padded = 0; padded <= 24; padded += 8)
        if (Base64EncodedLength(padded) == length)
            return static_cast<int>(padded);
    return -1;
}

// Whether the n characters at text are exactly what an encryptor writes for
// some password: a text's length, alphabet characters, "=" where the last
// group has no bytes, and no bit set in the last character that fills no
// byte. Decoding and encoding such a text gives it back; the lenient decoder
// takes every other text too, to other bytes.
bool IsCanonicalText(const char* text, size_t n);

}  // namespace zeltcrypt
