// The verdict on a text and its words (the rule in Verdicts.h).
#include "Verdicts.h"

#include "Text.h"
#include "TextFormat.h"
#include "Wipe.h"
#include "zeltcrypt/zeltcrypt.h"

namespace zeltcrypt_tool {

const char* const NotCanonical = "not canonical: no encryptor wrote this text";
const char* const NotAPassword = "not a password under this key text (wrong key?)";
const char* const ZeroByte = "the line holds a zero byte";
const std::string NotATextTooLong = "not a text: longer than " + std::to_string(ZELTCRYPT_TEXT_MAX) + " bytes";

namespace {

// The bytes a text of length n was enciphered from: the password and the
// spaces that filled it to whole blocks (0 for a length no text has).
size_t PaddedPasswordLength(size_t n)
{
    const int padded = zeltcrypt::PaddedLengthOfText(n);
    return padded > 0 ? static_cast<size_t>(padded) : 0;
}

}  // namespace

const char* JudgeResult(const std::string& key, const char* text, size_t textSize, const char* password,
                        size_t size, bool anyBytes)
{
    // Text without control characters holds no line break.
    if (anyBytes ? Holds(password, size, '\r') || Holds(password, size, '\n')
                 : FindTextFault(password, size) != TextFault::None)
        return NotAPassword;
    // The deciphered bytes were the password and spaces up to the text's
    // padded length, unless a zero byte ended them early.
    const size_t length = PaddedPasswordLength(textSize);
    if (size > length)
        return NotAPassword;
    char padded[ZELTCRYPT_PASSWORD_MAX + 1];
    std::memcpy(padded, password, size);
    std::memset(padded + size, ' ', length - size);
    padded[length] = '\0';
    char back[ZELTCRYPT_OUT_SIZE];
    const int code = EncryptPassword(key.c_str(), padded, back, sizeof back);
    zeltcrypt::Wipe(padded, sizeof padded);
    const size_t backSize = code == ZELTCRYPT_OK ? std::strlen(back) : 0;
    return backSize == textSize && std::memcmp(back, text, textSize) == 0 ? nullptr : NotAPassword;
}

const char* FindProblem(const std::string& key, const char* text, size_t size, bool anyBytes)
{
    const char* const zero = "not a text: the line holds a zero byte";
    if (size > ZELTCRYPT_TEXT_MAX)
        return Holds(text, size, '\0') ? zero : NotATextTooLong.c_str();
    if (!zeltcrypt::IsCanonicalText(text, size))
        return Holds(text, size, '\0') ? zero : NotCanonical;
    char password[ZELTCRYPT_OUT_SIZE];
    const int code = DecryptPassword(key.c_str(), text, password, sizeof password);
    const char* fault = code == ZELTCRYPT_OK
        ? JudgeResult(key, text, size, password, std::strlen(password), anyBytes)
        : "the cipher step failed";
    zeltcrypt::Wipe(password, sizeof password);
    return fault;
}

std::string JudgeText(const std::string& key, const std::string& text, bool anyBytes)
{
    const char* problem = FindProblem(key, text.c_str(), text.size(), anyBytes);
    return problem ? problem : "";
}

}  // namespace zeltcrypt_tool
