// CBase64, the buffer codec with int lengths (its contract is in CBase64.h).
#include "zeltcrypt/CBase64.h"

#include "zeltcrypt/Base64String.h"

#include <cstdlib>
#include <functional>

namespace zeltcrypt {
int CBase64::EncodedLength(int n)
{
    if (n <= 0)
        return 0;
    if (n > MaxEncodableLength)
        return -1;
    return (n + 2) / 3 * 4;
}

bool CBase64::EncodeTo(const unsigned char* data, int length, char* text, const int* capacity)
{
    if (!data || !text || !capacity || length > MaxEncodableLength)
        return false;
    if (*capacity < EncodedLength(length))
        return false;
    for (int i = 0; i < length; i += 3) {
        const unsigned b0 = data[i];
        const unsigned b1 = i + 1 < length ? data[i + 1] : 0;
        const unsigned b2 = i + 2 < length ? data[i + 2] : 0;
        *text++ = Base64Alphabet[b0 >> 2];
        *text++ = Base64Alphabet[((b0 & 0x03) << 4) | (b1 >> 4)];
        *text++ = i + 1 < length ? Base64Alphabet[((b1 & 0x0F) << 2) | (b2 >> 6)] : '=';
        *text++ = i + 2 < length ? Base64Alphabet[b2 & 0x3F] : '=';
    }
    return true;
}

int CBase64::CharValue(int c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

bool CBase64::DecodeTo(const char* text, int length, unsigned char* data, int* decodedLength)
{
    if (!text || !data || !decodedLength)
        return false;
    int count = 0;
    for (int at = 0; at < length;) {
        unsigned long accumulator = 0;
        int bits = 0;
        for (int valid = 0; at < length && valid < 4; ++at) {
            const int value = CharValue(static_cast<unsigned char>(text[at]));
            if (value < 0)
                continue;
            accumulator = (accumulator << 6) | static_cast<unsigned>(value);
            bits += 6;
            ++valid;
        }
        // Bits that do not fill a byte are dropped unchecked.
        accumulator <<= 24 - bits;
        for (int k = 0; k < bits / 8; ++k)
            data[count++] = static_cast<unsigned char>(accumulator >> (16 - 8 * k));
    }
    *decodedLength = count;
    return true;
}

CBase64::~CBase64()
{
    std::free(m_buffer);
    m_buffer = nullptr;
}

bool CBase64::InOwnBlock(const void* input) const
{
    const std::less_equal<const void*> notAfter;
    const char* block = static_cast<const char*>(m_buffer);
    return m_buffer && notAfter(block, input) && !notAfter(block + m_size, input);
}

// One realloc; on failure the old block stays as it was, and stays ours.
// A call of its own: inlined into an object's first use, where the block is
// known to be null, a link-time optimiser makes the realloc a malloc, and a
// wrapped realloc (the allocation tests wrap it) would no longer see it.
__attribute__((noinline)) void* CBase64::Resize(size_t size)
{
    void* block = std::realloc(m_buffer, size);
    if (block) {
        m_buffer = block;
        m_size = size;
    }
    return block;
}

bool CBase64::Encode(const unsigned char* data, int length, char** text, int* textLength)
{
    if (!text || !textLength)
        return false;
    *text = nullptr;
    *textLength = 0;
    if (length < 0 || length > MaxEncodableLength || InOwnBlock(data))
        return false;
    const int n = EncodedLength(length);
    *textLength = n;
    char* block = static_cast<char*>(Resize(static_cast<size_t>(n) + 1));
    if (!block)
        return false;
    *text = block;
    block[n] = '\0';
    return EncodeTo(data, length, block, textLength);
}

bool CBase64::Decode(const char* text, int length, unsigned char** data, int* dataLength)
{
    if (!data || !dataLength)
        return false;
    *data = nullptr;
    *dataLength = 0;
    if (length < 0 || InOwnBlock(text))
        return false;
    auto* block = static_cast<unsigned char*>(Resize(static_cast<size_t>(length) + 1));
    if (!block)
        return false;
    *data = block;
    *dataLength = length;
    return DecodeTo(text, length, block, dataLength);
}

}  // namespace zeltcrypt
