// The conversion of one input after another, line by line, into one output
// that is written only when every line converted.
#pragma once

#include <string>

namespace zeltcrypt_tool {

enum class Command { Encrypt, Decrypt, Rekey, Check };

class Batch {
public:
    // key (and newKey for Rekey) must outlive the batch; out receives one
    // line per input line (for Check, a report per line).
    Batch(Command command, const std::string& key, const std::string& newKey, std::string& out)
        : m_command(command), m_key(key), m_newKey(newKey), m_out(out)
    {
    }

    // Converts every line of content, from source ("-" for standard input).
    // Warnings and failures go to standard error as "NAME:LINE: message".
    void Convert(const std::string& source, const std::string& content);

    // One line typed on the terminal (encrypt from a terminal).
    void ConvertOne(const std::string& password) { ConvertLine("-", 1, password); }

    bool AllConverted() const { return m_failures == 0; }
    size_t Failures() const { return m_failures; }

private:
    void ConvertLine(const std::string& source, size_t number, const std::string& line);

    Command m_command;
    const std::string& m_key;
    const std::string& m_newKey;
    std::string& m_out;
    size_t m_failures = 0;
};

// Whether text is exactly what an encryptor writes for some password: 0, 12,
// 24 or 32 characters of canonical Base64, i.e. decoding and re-encoding it
// gives it back.
bool IsCanonicalText(const std::string& text);

// The message for a result code of EncryptPassword or DecryptPassword.
std::string MessageFor(int code, bool encrypting);

}  // namespace zeltcrypt_tool
