// The verdict on a text, by the one rule for decrypt, rekey and check
// alike, and the words of each verdict: a sound text is canonical and
// decrypts under the key text to a password that encrypts back to it. The
// fields of configuration files are judged by the same rule (JudgeText).
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

namespace zeltcrypt_tool {

extern const char* const NotCanonical;
extern const char* const NotAPassword;
extern const char* const ZeroByte;
// check's words for a line longer than any text.
extern const std::string NotATextTooLong;

inline bool Holds(const char* bytes, size_t size, char c)
{
    return std::memchr(bytes, c, size) != nullptr;
}

// What a canonical text of textSize bytes decrypted to, size bytes at
// password: UTF-8 text without control characters (with anyBytes, any
// bytes but a line break, which no line can hold), which encrypts back to
// the text (a zero byte did not cut it short). A wrong key text gives
// random bytes, which almost never pass. Returns nullptr for a password,
// else why it is none.
const char* JudgeResult(const std::string& key, const char* text, size_t textSize, const char* password,
                        size_t size, bool anyBytes);

// What is wrong with a text of size bytes and a zero byte, for check;
// nullptr when nothing is. No password is shown.
const char* FindProblem(const std::string& key, const char* text, size_t size, bool anyBytes);

// The same verdict on one text for callers that name it their own way (a
// field of a configuration file): empty when it decrypts under key to a
// password, else what check reports.
std::string JudgeText(const std::string& key, const std::string& text, bool anyBytes);

}  // namespace zeltcrypt_tool
