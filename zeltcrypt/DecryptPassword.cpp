#include "zeltcrypt/zeltcrypt.h"

#include "zeltcrypt/Base64String.h"
#include "zeltcrypt/Boundary.h"

#include <cstring>

namespace zeltcrypt {
namespace {

// Encryption appended the spaces; a password's own trailing spaces are
// indistinguishable from them and go too.
void TrimTrailingSpaces(char* plain)
{
    for (size_t k = std::strlen(plain); k > 0 && plain[k - 1] == ' '; --k)
        plain[k - 1] = '\0';
}

int DecryptWithChecks(const char* key, const char* text, char* out, int outSize)
{
    if (!key || !text || !out || outSize <= 0)
        return ZELTCRYPT_BAD_ARGUMENT;
    const int length = MeasureText(text, MaxText);
    if (length == 0)
        out[0] = '\0';  // before the key check, so a refused empty text still clears out[0]
    if (MeasureText(key, MaxKeyText) > MaxKeyText)
        return ZELTCRYPT_KEY_TOO_LONG;
    if (length > MaxText)
        return ZELTCRYPT_INPUT_TOO_LONG;
    if (outSize < 3 * length / 4)
        return ZELTCRYPT_OUT_TOO_SMALL;

    WorkBuffer keyBuffer;
    CopyIn(keyBuffer, key);
    WorkBuffer plain;
    // At most 32 characters decode to at most 24 bytes, so plain has room
    // for them and for the zero byte behind them.
    unsigned char bytes[Base64DecodedCapacity(MaxText)];
    const int decoded = static_cast<int>(DecodeBase64To(text, static_cast<size_t>(length), bytes));
    if (IdeaCbcCrypt(keyBuffer.bytes, IdeaKeyLength, ModeDecrypt, bytes, decoded, plain.bytes) != 0)
        return ZELTCRYPT_FAILED;
    plain.bytes[decoded] = 0;
    TrimTrailingSpaces(plain.Chars());
    CopyOut(out, outSize, plain.Chars());
    return ZELTCRYPT_OK;
}

}  // namespace
}  // namespace zeltcrypt

extern "C" ZELTCRYPT_API int DecryptPassword(const char* key, const char* text, char* out,
                                             int outSize)
{
    return zeltcrypt::RunGuarded([=] { return zeltcrypt::DecryptWithChecks(key, text, out, outSize); });
}
