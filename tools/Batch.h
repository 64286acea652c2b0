// The conversion of one input after another, line by line, into one output
// that is written only when every line converted.
#pragma once

#include "Secret.h"

#include <string>

namespace zeltcrypt_tool {

enum class Command { Encrypt, Decrypt, Rekey, Check };

class Batch {
public:
    // key (and newKey for Rekey) must outlive the batch; out receives one
    // line per input line (for Check, a report per line). With anyBytes,
    // rekey and check take a decrypted password that is not UTF-8 text or
    // holds control characters, as long as it encrypts back to its text.
    Batch(Command command, const std::string& key, const std::string& newKey, SecretBuffer& out,
          bool anyBytes = false)
        : m_command(command), m_key(key), m_newKey(newKey), m_out(out), m_anyBytes(anyBytes)
    {
    }

    // One line of source ("-" for standard input), without its line end;
    // its result ends with lineEnd, so that CRLF input gives CRLF output.
    // Warnings and failures go to standard error as "NAME:LINE: message".
    void ConvertLine(const std::string& source, size_t number, const std::string& line,
                     const char* lineEnd = "\n");
    // A line longer than any password or text, refused unread.
    void RefuseOverlong(const std::string& source, size_t number, const char* lineEnd = "\n");

    bool AllConverted() const { return m_failures == 0; }
    size_t Failures() const { return m_failures; }

private:
    void Keep(bool converted, const std::string& result, const char* lineEnd);

    Command m_command;
    const std::string& m_key;
    const std::string& m_newKey;
    SecretBuffer& m_out;
    bool m_anyBytes;
    size_t m_failures = 0;
};

// Whether text is exactly what an encryptor writes for some password: 0, 12,
// 24 or 32 characters of canonical Base64, i.e. decoding and re-encoding it
// gives it back.
bool IsCanonicalText(const std::string& text);

// The message for a result code of EncryptPassword or DecryptPassword.
std::string MessageFor(int code, bool encrypting);

}  // namespace zeltcrypt_tool
