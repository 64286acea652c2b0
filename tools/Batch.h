// What becomes of one input line after another: converted into one output
// that is written only when every line converted (Batch), or reported on,
// line by line, without a password shown (Check).
#pragma once

#include "platform/Secret.h"

#include <string>
#include <vector>

namespace zeltcrypt_tool {

class LineReport;

// The key texts of a batch; both must outlive it. newKey is rekey's alone.
struct BatchKeys {
    const std::string& key;
    const std::string& newKey;
};

// What a batch does to each line: encrypt a password into a text, decrypt a
// text into a password, or rekey a text into a text under the new key text.
// convert gives the line's result, or refuses the line on report; with
// anyBytes a password may be any bytes but a line break. An overlong line
// is called what input names.
struct InputKind {
    const char* name;  // "password" or "text"
    int limit;         // its most bytes
};
extern const InputKind PasswordInput, TextInput;

struct Conversion {
    void (*convert)(const BatchKeys& keys, const std::string& line, Secret& result, LineReport& report,
                    bool anyBytes);
    const InputKind& input;
};
extern const Conversion Encryption, Decryption, Rekeying;

// Lines taken a block at a time, to be worked on all cores and then
// handed on in their order. The memory of a block is kept for the next.
class LineBlock {
protected:
    struct Pending {
        const std::string* source = nullptr;
        size_t number = 0;
        Secret line;
        const char* lineEnd = "";
        bool overlong = false;
        Secret result;
        std::string said;  // its messages (check's: its problem), said in its turn
        bool refused = false, notUtf8 = false;
    };
    // A line taken, and whether the block is full now.
    bool Take(const std::string& source, size_t number, const std::string* line, const char* lineEnd);

    std::vector<Pending> m_block;
    size_t m_pending = 0;  // the first m_pending of m_block are taken
};

class Batch : LineBlock {
public:
    // out receives one line per input line. A password must be UTF-8 text
    // without control characters; with anyBytes, any bytes but a line break
    // are, as long as they encrypt back to their text.
    Batch(const Conversion& conversion, BatchKeys keys, SecretBuffer& out, bool anyBytes)
        : m_conversion(conversion), m_keys(keys), m_out(out), m_anyBytes(anyBytes)
    {
    }

    // One line of source ("-" for standard input, which must outlive the
    // next Flush), without its line end; its result ends with lineEnd.
    // Warnings and failures go to standard error as "NAME:LINE: message".
    // Lines are converted a block at a time, on all cores.
    void TakeLine(const std::string& source, size_t number, const std::string& line, const char* lineEnd);
    // A line longer than any password or text, refused unread.
    void TakeOverlongLine(const std::string& source, size_t number, const char* lineEnd);
    // The lines taken so far converted, their messages said and their
    // results kept, in their order.
    void Flush();

    size_t Failures() const { return m_failures; }
    // Whether a password was refused as not UTF-8: the file is in another
    // encoding, most likely.
    bool NotUtf8() const { return m_notUtf8; }

private:
    void Convert(Pending& pending) const;
    void Keep(const Secret& result, const char* lineEnd);

    const Conversion& m_conversion;
    BatchKeys m_keys;
    SecretBuffer& m_out;
    bool m_anyBytes;
    bool m_notUtf8 = false;
    size_t m_failures = 0;
};

// check's report: "NAME:LINE: ok", or what is wrong with the line's text.
class Check : LineBlock {
public:
    Check(const std::string& key, SecretBuffer& out, bool anyBytes) : m_key(key), m_out(out), m_anyBytes(anyBytes) {}

    void TakeLine(const std::string& source, size_t number, const std::string& line, const char* lineEnd);
    void TakeOverlongLine(const std::string& source, size_t number, const char* lineEnd);
    void Flush();

    size_t Failures() const { return m_failures; }

private:
    void Report(const std::string& source, size_t number, const std::string& problem, const char* lineEnd);

    const std::string& m_key;
    SecretBuffer& m_out;
    bool m_anyBytes;
    size_t m_failures = 0;
};

// The same verdict on one text for callers that name it their own way (a
// field of a configuration file): empty when it decrypts under key to a
// password, else what check reports.
std::string JudgeText(const std::string& key, const std::string& text, bool anyBytes);

}  // namespace zeltcrypt_tool
