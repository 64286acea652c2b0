#include "zeltcrypt/Base64String.h"

namespace zeltcrypt {

const std::string Base64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

namespace {

constexpr unsigned char NotInAlphabet = 255;

unsigned char ByteAt(const std::string& s, size_t i)
{
    return static_cast<unsigned char>(s[i]);
}

char CharFor(unsigned value)
{
    return Base64Alphabet[value];
}

unsigned char ValueOf(char c)
{
    const size_t at = Base64Alphabet.find(c);
    return at == std::string::npos ? NotInAlphabet : static_cast<unsigned char>(at);
}

}  // namespace

std::string Base64Encode(std::string bytes)
{
    const size_t n = bytes.size();
    std::string text;
    text.reserve((n + 2) / 3 * 4);
    for (size_t i = 0; i < n; i += 3) {
        const unsigned b0 = ByteAt(bytes, i);
        const unsigned b1 = i + 1 < n ? ByteAt(bytes, i + 1) : 0;
        const unsigned b2 = i + 2 < n ? ByteAt(bytes, i + 2) : 0;
        text += CharFor(b0 >> 2);
        text += CharFor(((b0 & 3) << 4) | (b1 >> 4));
        text += i + 1 < n ? CharFor(((b1 & 15) << 2) | (b2 >> 6)) : '=';
        text += i + 2 < n ? CharFor(b2 & 63) : '=';
    }
    return text;
}

std::string Base64Decode(std::string text)
{
    const size_t n = text.size();
    std::string bytes;
    bytes.reserve((n + 3) / 4 * 3);
    // Every shift keeps eight bits: the values are unsigned char throughout.
    for (size_t i = 0; i < n; i += 4) {
        const unsigned char s0 = ValueOf(text[i]);
        const unsigned char s1 = i + 1 < n ? ValueOf(text[i + 1]) : NotInAlphabet;
        bytes += static_cast<char>(static_cast<unsigned char>(s0 << 2) | ((s1 >> 4) & 3));
        if (i + 2 >= n)
            break;
        if (text[i + 2] == '=')
            break;
        const unsigned char s2 = ValueOf(text[i + 2]);
        bytes += static_cast<char>(static_cast<unsigned char>(s1 << 4) | ((s2 >> 2) & 15));
        if (i + 3 >= n)
            break;
        if (text[i + 3] == '=')
            break;
        const unsigned char s3 = ValueOf(text[i + 3]);
        bytes += static_cast<char>(static_cast<unsigned char>(s2 << 6) | s3);
    }
    return bytes;
}

}  // namespace zeltcrypt
