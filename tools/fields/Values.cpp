// One value of a configuration file decrypted, encrypted or rekeyed by the
// rules of a line (Values.h).
#include "fields/Values.h"

#include "platform/Secret.h"
#include "Text.h"
#include "TextFormat.h"
#include "Verdicts.h"
#include "zeltcrypt/zeltcrypt.h"

#include <stdexcept>

namespace zeltcrypt_tool::fields {
namespace {

// Judges the form alone, since no key goes in: EncryptValue then asks JudgeText whether such a
// value is a text under its key.
bool IsCanonical(const std::string& value)
{
    return zeltcrypt::IsCanonicalText(value.data(), value.size());
}

// code tells success from failure; on failure the Secret is empty, so callers test code before
// they use the text.
Secret EncryptedWith(const std::string& key, const std::string& password, int& code)
{
    char out[ZELTCRYPT_OUT_SIZE];
    code = EncryptPassword(key.c_str(), password.c_str(), out, sizeof out);
    Secret text = code == ZELTCRYPT_OK ? Secret(out) : Secret();
    zeltcrypt::Wipe(out, sizeof out);
    return text;
}

}  // namespace

// A failed decryption gives an empty Secret, just as an empty password would, so callers need
// JudgeText's verdict or a comparison of their own.
Secret DecryptValue(const std::string& key, const std::string& text)
{
    char out[ZELTCRYPT_OUT_SIZE];
    Secret password;
    if (DecryptPassword(key.c_str(), text.c_str(), out, sizeof out) == ZELTCRYPT_OK)
        password = Secret(out);
    zeltcrypt::Wipe(out, sizeof out);
    return password;
}

Secret EncryptValue(const std::string& key, const std::string& value, bool anyBytes, bool& keep,
                    bool& trailingSpaces)
{
    if (IsCanonical(value)) {
        const std::string problem = JudgeText(key, value, anyBytes);
        if (problem.empty()) {
            // The caller must look at keep first: the empty Secret stands for the value unchanged.
            // trailingSpaces is not set on this path.
            keep = true;
            return Secret();
        }
        throw std::runtime_error("the value is a text, but not one under this key text (wrong key?); "
                                 "encrypt leaves texts alone");
    }
    // Ahead of the anyBytes test, so a line break is refused even where other control characters
    // pass.
    if (value.find('\r') != std::string::npos || value.find('\n') != std::string::npos)
        throw std::runtime_error("the password holds a line break, which decrypt would refuse");
    if (!anyBytes) {
        const TextFault fault = FindTextFault(value);
        if (fault == TextFault::NotUtf8)
            throw std::runtime_error("the password is not UTF-8 text");
        if (fault == TextFault::Control)
            throw std::runtime_error("the password holds control characters");
    }
    if (value.size() > ZELTCRYPT_PASSWORD_MAX)
        throw std::runtime_error("password is longer than " + std::to_string(ZELTCRYPT_PASSWORD_MAX) + " bytes");
    trailingSpaces = !value.empty() && value.back() == ' ';
    int code = 0;
    Secret text = EncryptedWith(key, value, code);
    // An empty answer from JudgeText means no problem found. It is asked only once code is OK,
    // never about the empty Secret of a failed encryption.
    if (code != ZELTCRYPT_OK || !JudgeText(key, text.Text(), anyBytes).empty())
        throw std::runtime_error("the password does not encrypt to a text that decrypts back to it");
    keep = false;
    return text;
}

Secret RekeyValue(const std::string& key, const std::string& newKey, const std::string& text, bool anyBytes)
{
    const std::string problem = JudgeText(key, text, anyBytes);
    // Must stop here: DecryptValue turns a failure into an empty password, which would then be
    // encrypted under newKey in place of the real one.
    if (!problem.empty())
        throw std::runtime_error(problem);
    const Secret password = DecryptValue(key, text);
    int code = 0;
    Secret newText = EncryptedWith(newKey, password.Text(), code);
    const Secret back = code == ZELTCRYPT_OK ? DecryptValue(newKey, newText.Text()) : Secret();
    // code is tested as well, because after a failure back is empty and would equal an empty
    // password.
    const bool same = code == ZELTCRYPT_OK && back == password;
    if (!same)
        throw std::runtime_error("the new text does not decrypt to the same password");
    return newText;
}

}  // namespace zeltcrypt_tool::fields
