// EncryptPassword: the checks of the arguments, the password padded with
// spaces to whole blocks, enciphered and written out as Base64; the body
// runs apart and the export burns its stack.
#include "zeltcrypt/zeltcrypt.h"

#include "zeltcrypt/Base64String.h"
#include "zeltcrypt/Boundary.h"

#include <cstring>

namespace zeltcrypt {
namespace {

// The header's rule for text lengths is the format's for every password.
constexpr bool TextLengthsAgree()
{
    for (int n = 0; n <= MaxPassword; ++n)
        if (ZELTCRYPT_TEXT_LENGTH(n) != static_cast<int>(TextLength(static_cast<size_t>(n))))
            return false;
    return true;
}
static_assert(TextLengthsAgree(), "ZELTCRYPT_TEXT_LENGTH");

ZELTCRYPT_APART int EncryptWithChecks(const char* key, const char* password, char* out, int outSize)
{
    if (!key || !password || !out || outSize <= 0)
        return ZELTCRYPT_BAD_ARGUMENT;
    const int keyLength = MeasureKeyTextForEncryption(key);
    if (keyLength > MaxKeyText)
        return ZELTCRYPT_KEY_TOO_LONG;
    const int length = MeasureText(password, MaxPassword);
    if (length > MaxPassword)
        return ZELTCRYPT_INPUT_TOO_LONG;
    const int padded = static_cast<int>(PaddedLength(static_cast<size_t>(length)));
    const int textLength = ZELTCRYPT_TEXT_LENGTH(length);
    if (outSize < textLength)
        return ZELTCRYPT_OUT_TOO_SMALL;

    // The cipher reads the key buffer's first 16 bytes: a key text that
    // long or longer gives them itself, with no copy on the way to the
    // first product.
    WorkBuffers buffers;
    const unsigned char* keyBytes = reinterpret_cast<const unsigned char*>(key);
    if (keyLength < IdeaKeyLength) {
        CopyKeyIn(buffers, key, keyLength);
        keyBytes = buffers.key;
    }
    // The password, then spaces to the padded length: the bytes that
    // formatting it left-justified at that width ("%-*s") gives. The spaces
    // go first over the longest padding, a fixed size the compiler stores
    // inline, so that one call of the C library is left.
    std::memset(buffers.plain, ' ', MaxPassword);
    std::memcpy(buffers.plain, password, static_cast<size_t>(length));
    // The cipher step called straight, its round keys in this frame, which
    // the export's burn covers.
    IdeaRoundKeys keys;
    uint64_t chain = LoadBigEndian(keyBytes);  // the IV
    unsigned char cipher[MaxPassword];
    EncryptIdeaCbc(keyBytes, keys, false, chain, buffers.plain, cipher, padded / IdeaBlockSize);

    // The cipher bytes may hold zero bytes; they are encoded by count,
    // straight into out, which the check above gave room for the text.
    Base64EncodeTo(cipher, static_cast<size_t>(padded), out);
    std::memset(out + textLength, 0, static_cast<size_t>(outSize - textLength));
    return ZELTCRYPT_OK;
}

}  // namespace
}  // namespace zeltcrypt

extern "C" ZELTCRYPT_API ZELTCRYPT_ZERO_REGISTERS int EncryptPassword(const char* key, const char* password, char* out,
                                             int outSize)
{
    return zeltcrypt::RunGuarded<zeltcrypt::EncryptBodyDepth>(zeltcrypt::EncryptWithChecks, key, password, out, outSize);
}
