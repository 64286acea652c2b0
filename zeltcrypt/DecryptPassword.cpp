#include "zeltcrypt/zeltcrypt.h"

#include "zeltcrypt/Base64String.h"
#include "zeltcrypt/Boundary.h"

#include <cstring>

namespace zeltcrypt {
namespace {

// The length of the password in plain: up to its first zero byte, if
// any, without the trailing spaces. Encryption appended the spaces; a
// password's own trailing spaces are indistinguishable from them and go too.
int MeasurePassword(const unsigned char* plain, int decoded)
{
    int length = static_cast<int>(strnlen(reinterpret_cast<const char*>(plain), static_cast<size_t>(decoded)));
    while (length > 0 && plain[length - 1] == ' ')
        --length;
    return length;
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
    CopyOut(out, outSize, buffers.PlainChars(), MeasurePassword(buffers.plain, decoded));
    return ZELTCRYPT_OK;
}

}  // namespace
}  // namespace zeltcrypt

extern "C" ZELTCRYPT_API int DecryptPassword(const char* key, const char* text, char* out,
                                             int outSize)
{
    return zeltcrypt::RunGuarded([=] { return zeltcrypt::DecryptWithChecks(key, text, out, outSize); });
}
