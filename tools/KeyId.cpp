// The key id of a key text, made with the library, and the check of one
// given with --key-id (KeyId.h).
#include "KeyId.h"

#include "Messages.h"
#include "platform/Secret.h"
#include "TextFormat.h"
#include "zeltcrypt/zeltcrypt.h"

#include <cstdint>
#include <cstdio>

namespace zeltcrypt_tool {
namespace {

// 24 bytes: three blocks, so that the text has no padding to vary.
const char Label[] = "\x01zeltcrypt key id\x01\x01\x01\x01\x01\x01\x01";
static_assert(sizeof Label - 1 == 24, "the label fills three blocks");

int ValueOf(char c)
{
    const size_t at = zeltcrypt::Base64Alphabet.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

}  // namespace

std::string KeyIdOf(const std::string& keyText)
{
    char text[ZELTCRYPT_OUT_SIZE];
    if (EncryptPassword(keyText.c_str(), Label, text, sizeof text) != ZELTCRYPT_OK)
        return "";
    // Bytes 15 to 20 are characters 20 to 27 of the Base64 text.
    uint64_t bits = 0;
    for (int i = 20; i < 28; ++i)
        bits = bits << 6 | static_cast<uint64_t>(ValueOf(text[i]));
    // 48 bits: bytes 15 to 20; 16 to 19 are the middle four.
    const auto id = static_cast<unsigned long>(bits >> 8 & 0xFFFFFFFFu);
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08lx", id);
    return hex;
}

bool SameKeyId(const std::string& given, const std::string& id)
{
    std::string digits;
    for (char c : given) {
        if (c == '-' || c == ':')
            continue;
        digits += c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return !id.empty() && digits == id;
}

void RequireKeyId(const std::string& wanted, const std::string& keyText, const char* what, const char* option)
{
    if (wanted.empty())
        return;
    const std::string id = KeyIdOf(keyText);
    if (!SameKeyId(wanted, id))
        Fail(ExitRefused, std::string("the ") + what + "'s key id is " + id + ", not " + FileName(wanted) + " (" +
                              option + "); nothing was read");
}

}  // namespace zeltcrypt_tool
