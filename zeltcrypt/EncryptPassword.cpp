#include "zeltcrypt/zeltcrypt.h"

#include "zeltcrypt/Base64String.h"
#include "zeltcrypt/Boundary.h"

#include <cstdio>
#include <string>

namespace zeltcrypt {
namespace {

int EncryptChecked(const char* key, const char* password, char* out, int outSize)
{
    if (!key || !password || !out || outSize <= 0)
        return ZELTCRYPT_BAD_ARGUMENT;
    if (MeasureText(key, MaxKeyText) > MaxKeyText)
        return ZELTCRYPT_KEY_TOO_LONG;
    const int length = MeasureText(password, MaxPassword);
    if (length > MaxPassword)
        return ZELTCRYPT_INPUT_TOO_LONG;
    const int padded = (length + IdeaBlockSize - 1) / IdeaBlockSize * IdeaBlockSize;
    const int textLength = (padded + 2) / 3 * 4;
    if (outSize < textLength)
        return ZELTCRYPT_OUT_TOO_SMALL;

    WorkBuffer keyBuffer;
    CopyIn(keyBuffer, key);
    WorkBuffer passwordBuffer;
    CopyIn(passwordBuffer, password);
    SecretBuffer<MaxPassword + 1> paddedPassword;
    std::snprintf(paddedPassword.Chars(), sizeof paddedPassword.bytes, "%-*s", padded,
                  passwordBuffer.Chars());
    unsigned char cipher[MaxPassword];
    if (IdeaCbcCrypt(keyBuffer.bytes, IdeaKeyLength, ModeEncrypt, paddedPassword.bytes,
                     padded, cipher) != 0)
        return ZELTCRYPT_FAILED;

    const std::string text =
        Base64Encode(std::string(reinterpret_cast<const char*>(cipher), padded));
    CopyOut(out, outSize, text.c_str());
    return ZELTCRYPT_OK;
}

}  // namespace
}  // namespace zeltcrypt

extern "C" ZELTCRYPT_API int EncryptPassword(const char* key, const char* password, char* out,
                                             int outSize)
{
    return zeltcrypt::RunGuarded([=] { return zeltcrypt::EncryptChecked(key, password, out, outSize); });
}
