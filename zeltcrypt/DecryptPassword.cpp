#include "zeltcrypt/zeltcrypt.h"

#include "zeltcrypt/Base64String.h"
#include "zeltcrypt/Boundary.h"

#include <cstring>

namespace zeltcrypt {
namespace {

// The length of the password in plain: up to its first zero byte, if
// any, without the trailing spaces. Encryption appended the spaces; a
// password's own trailing spaces are indistinguishable from them and go too.
// Every one of the decoded bytes (a number the public text gives) is looked
// at with the same instructions, so that the time of a call tells nothing
// of the password's length.
unsigned MeasurePassword(const unsigned char* plain, int decoded)
{
    unsigned length = 0, zeroSeen = 0;
    for (int i = 0; i < decoded; ++i) {
        const unsigned c = plain[i];
        zeroSeen |= ((c - 1) >> 8) & 1;                    // 1 from the first zero byte on
        const unsigned counts = (((c ^ ' ') + 0xFF) >> 8) & ~zeroSeen & 1;  // neither a space nor after a zero
        const unsigned mask = 0u - counts;
        length = (length & ~mask) | (static_cast<unsigned>(i + 1) & mask);
    }
    return length;
}

// The output convention for a password of a secret length (at most
// decoded bytes): every byte of out is written by the same instructions,
// a byte of the password or a zero chosen by a mask, so that neither the
// copy nor the terminating zero branches on the length.
void CopyPasswordOut(char* out, int outSize, const unsigned char* plain, int decoded, unsigned length)
{
    const int chosen = outSize < decoded ? outSize : decoded;
    for (int i = 0; i < chosen; ++i) {
        const unsigned inside = 0u - ((static_cast<unsigned>(i) - length) >> 31);  // i < length
        out[i] = static_cast<char>(plain[i] & inside);
    }
    std::memset(out + chosen, 0, static_cast<size_t>(outSize - chosen));
}

int DecryptWithChecks(const char* key, const char* text, char* out, int outSize)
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

    WorkBuffers buffers;
    CopyKeyIn(buffers, key, keyLength);
    // At most 32 characters decode to at most 24 bytes, so plain has room
    // for them.
    unsigned char bytes[Base64DecodedCapacity(MaxText)];
    const int decoded = static_cast<int>(Base64DecodeTo(text, static_cast<size_t>(length), bytes));
    if (IdeaCbcCrypt(buffers.key, IdeaKeyLength, ModeDecrypt, bytes, decoded, buffers.plain) != 0)
        return ZELTCRYPT_FAILED;
    CopyPasswordOut(out, outSize, buffers.plain, decoded, MeasurePassword(buffers.plain, decoded));
    return ZELTCRYPT_OK;
}

}  // namespace
}  // namespace zeltcrypt

extern "C" ZELTCRYPT_API ZELTCRYPT_ZERO_REGISTERS int DecryptPassword(const char* key, const char* text, char* out,
                                             int outSize)
{
    return zeltcrypt::RunGuarded([=] { return zeltcrypt::DecryptWithChecks(key, text, out, outSize); });
}
