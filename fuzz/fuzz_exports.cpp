// Both exports with arbitrary key texts, inputs and output sizes. The output
// buffer is a heap block of exactly outSize bytes, so any write past it is
// caught, and every result code is checked against the rules.
#include "Support.h"
#include "FuzzInput.h"
#include "Reference.h"
#include "zeltcrypt/zeltcrypt.h"

#include <cstdlib>
#include <cstring>
#include <memory>

using testing_support::Require;

namespace {

constexpr char Fill = '\x5a';

// An exact-size heap copy, so that reading past the terminator is caught.
std::unique_ptr<char[]> Exact(const std::string& s)
{
    std::unique_ptr<char[]> copy(new char[s.size() + 1]);
    std::memcpy(copy.get(), s.c_str(), s.size() + 1);
    return copy;
}

// out holds result, then zero bytes to the end, as strncpy writes.
void RequireConvention(const char* out, int outSize, const std::string& result)
{
    for (int i = 0; i < outSize; ++i)
        Require(out[i] == (static_cast<size_t>(i) < result.size() ? result[i] : '\0'));
}

int ExpectedEncryptCode(size_t keyLength, size_t length, int outSize)
{
    if (outSize <= 0)
        return ZELTCRYPT_BAD_ARGUMENT;
    if (keyLength > ZELTCRYPT_KEY_TEXT_MAX)
        return ZELTCRYPT_KEY_TOO_LONG;
    if (length > ZELTCRYPT_PASSWORD_MAX)
        return ZELTCRYPT_INPUT_TOO_LONG;
    const int textLengths[] = {0, 12, 24, 32};  // by the number of 8-byte blocks
    return outSize < textLengths[reference::PaddedLength(length) / 8] ? ZELTCRYPT_OUT_TOO_SMALL
                                                                      : ZELTCRYPT_OK;
}

int ExpectedDecryptCode(size_t keyLength, size_t length, int outSize)
{
    if (outSize <= 0)
        return ZELTCRYPT_BAD_ARGUMENT;
    if (keyLength > ZELTCRYPT_KEY_TEXT_MAX)
        return ZELTCRYPT_KEY_TOO_LONG;
    if (length > ZELTCRYPT_TEXT_MAX)
        return ZELTCRYPT_INPUT_TOO_LONG;
    // The header's thresholds: 9, 18 and 24 for the texts an encryptor
    // writes; three quarters of any other length, rounded down.
    const size_t least = length == 12 ? 9 : length == 24 ? 18 : length == 32 ? 24 : 3 * length / 4;
    return static_cast<size_t>(outSize) < least ? ZELTCRYPT_OUT_TOO_SMALL : ZELTCRYPT_OK;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::FuzzInput input(data, size);
    const int outSize = static_cast<int8_t>(input.Byte()) % 41;  // -40 to 40
    const std::string key = fuzz::CString(input.Take(input.Byte() % 40));
    const std::string text = fuzz::CString(input.Rest());
    const auto keyCopy = Exact(key), textCopy = Exact(text);
    const size_t block = outSize > 0 ? static_cast<size_t>(outSize) : 1;
    std::unique_ptr<char[]> out(new char[block]);

    // The same bytes as a password...
    std::memset(out.get(), Fill, block);
    int code = EncryptPassword(keyCopy.get(), textCopy.get(), out.get(), outSize);
    Require(code == ExpectedEncryptCode(key.size(), text.size(), outSize));
    if (code != ZELTCRYPT_OK) {
        for (size_t i = 0; i < block; ++i)
            Require(out[i] == Fill);
    } else {
        const std::string encrypted(out.get(), strnlen(out.get(), block));
        RequireConvention(out.get(), outSize, encrypted);
        char back[ZELTCRYPT_OUT_SIZE];
        Require(DecryptPassword(keyCopy.get(), Exact(encrypted).get(), back, sizeof back) == ZELTCRYPT_OK);
        Require(back == reference::Trimmed(text));
    }

    // ...and as an encrypted password text.
    std::memset(out.get(), Fill, block);
    code = DecryptPassword(keyCopy.get(), textCopy.get(), out.get(), outSize);
    Require(code == ExpectedDecryptCode(key.size(), text.size(), outSize));
    if (code != ZELTCRYPT_OK) {
        const bool cleared = text.empty() && outSize > 0;
        Require(out[0] == (cleared ? '\0' : Fill));
        for (size_t i = 1; i < block; ++i)
            Require(out[i] == Fill);
    } else {
        // A small outSize may cut the password; a 33-byte buffer takes it whole.
        char whole[ZELTCRYPT_OUT_SIZE];
        Require(DecryptPassword(keyCopy.get(), textCopy.get(), whole, sizeof whole) == ZELTCRYPT_OK);
        const std::string password = whole;
        RequireConvention(out.get(), outSize, password);
        Require(password.size() <= 24 && (password.empty() || password.back() != ' '));
    }
    Require(key == keyCopy.get() && text == textCopy.get());
    return 0;
}
