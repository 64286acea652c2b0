// What encrypt, decrypt and rekey do to one line: its result made in
// place, or the line refused, with messages said in the line's name.
// Nothing is taken that decrypt would not give back, and nothing given
// back that was not a password (Verdicts.h).
#pragma once

#include "Messages.h"

#include <cstddef>
#include <string>

namespace zeltcrypt_tool {

// A line's messages, "NAME:LINE: message", gathered to be said on standard
// error in the line's turn.
class LineReport {
public:
    LineReport(const std::string& source, size_t number, std::string& said)
        : m_source(source), m_number(number), m_said(said)
    {
    }
    void Warn(const std::string& message) const { Print("warning: " + message); }
    // The line fails; the rest of the batch is still read, to name every
    // line that fails.
    void Refuse(const std::string& message)
    {
        Print(message);
        m_refused = true;
    }
    bool Refused() const { return m_refused; }
    // The line fails as bytes that are not UTF-8: the file is in another
    // encoding, most likely.
    void RefuseAsNotUtf8(const std::string& message)
    {
        Refuse(message);
        m_notUtf8 = true;
    }
    bool NotUtf8() const { return m_notUtf8; }

private:
    void Print(const std::string& message) const { m_said += LineName(m_source, m_number) + ": " + message + "\n"; }
    const std::string& m_source;
    size_t m_number;
    std::string& m_said;
    bool m_refused = false, m_notUtf8 = false;
};

// The key texts of a batch; both must outlive it. newKey is rekey's alone.
struct BatchKeys {
    const std::string& key;
    const std::string& newKey;
};

// What a line holds, as messages call it, and its most bytes.
struct InputKind {
    const char* name;  // "password" or "text"
    int limit;
};
extern const InputKind PasswordInput, TextInput;

// The message for a result code of EncryptPassword (input a password) or
// DecryptPassword (input a text).
std::string MessageFor(int code, const InputKind& input);

// What a batch does to each line: encrypt a password into a text, decrypt a
// text into a password, or rekey a text into a text under the new key text.
// convert writes the result of a line of size bytes (and a zero byte after
// them) at out, which has room for ZELTCRYPT_OUT_SIZE bytes, and gives its
// length, or refuses the line on report, a line with a zero byte among its
// bytes always; with anyBytes a password may be any bytes but a line
// break. An overlong line is called what input names.
struct Conversion {
    size_t (*convert)(const BatchKeys& keys, const char* line, size_t size, char* out, LineReport& report,
                      bool anyBytes);
    const InputKind& input;
};
extern const Conversion Encryption, Decryption, Rekeying;

}  // namespace zeltcrypt_tool
