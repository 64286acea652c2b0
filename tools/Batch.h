// What becomes of the lines of an input: converted into one output that
// is kept only when every line converted (Batch), or reported on, line by
// line, without a password shown (Check). Either reads its input a piece
// at a time, works the pieces on all cores and hands their results on in
// order, so that memory does not grow with the input.
#pragma once

#include "Files.h"
#include "platform/Secret.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zeltcrypt_tool {

class LineReport;
struct Piece;

// The key texts of a batch; both must outlive it. newKey is rekey's alone.
struct BatchKeys {
    const std::string& key;
    const std::string& newKey;
};

// What a batch does to each line: encrypt a password into a text, decrypt a
// text into a password, or rekey a text into a text under the new key text.
// convert writes the result of a line of size bytes (and a zero byte after
// them) at out, which has room for ZELTCRYPT_OUT_SIZE bytes, and gives its
// length, or refuses the line on report, a line with a zero byte among its
// bytes always; with anyBytes a password may be any bytes but a line
// break. An overlong line is called what input names.
struct InputKind {
    const char* name;  // "password" or "text"
    int limit;         // its most bytes
};
extern const InputKind PasswordInput, TextInput;

struct Conversion {
    size_t (*convert)(const BatchKeys& keys, const char* line, size_t size, char* out, LineReport& report,
                      bool anyBytes);
    const InputKind& input;
};
extern const Conversion Encryption, Decryption, Rekeying;

// A CRLF line gives a CRLF line. New output ends its other lines as the
// platform's text files do (CRLF on Windows).
const char* LineEndFor(const char* inputEnd);

// Where results go, in their order, as they are made.
using Sink = std::function<void(const char* bytes, size_t size)>;

// One input, named source ("-" for standard input), read to its end
// through reader. keepEnds: each result ends as its line did (a file
// rewritten in place); otherwise as LineEndFor says. mark is called when
// the input began with a UTF-8 byte order mark, before any result.
struct Input {
    const std::string& source;
    LineReader& reader;
    bool keepEnds;
    const std::function<void()>& mark;
};

// The pieces of an input and the work on each line, shared by Batch and Check.
class Lines {
public:
    Lines();
    ~Lines();
    Lines(const Lines&) = delete;
    Lines& operator=(const Lines&) = delete;

protected:
    // Every piece of input worked on all cores by work, then handed back
    // in order to hand. Returns how the input ended: End, Error (errno
    // set) or Utf16.
    LineReader::Got Read(const Input& input, const std::function<void(Piece&)>& work,
                         const std::function<void(Piece&)>& hand);

    std::vector<std::unique_ptr<Piece>> m_pieces;  // one for each slot
};

class Batch : Lines {
public:
    // sink receives one line per input line, as long as no line failed. A
    // password must be UTF-8 text without control characters; with anyBytes,
    // any bytes but a line break are, as long as they encrypt back to their text.
    Batch(const Conversion& conversion, BatchKeys keys, Sink sink, bool anyBytes)
        : m_conversion(conversion), m_keys(keys), m_sink(std::move(sink)), m_anyBytes(anyBytes)
    {
    }

    // Warnings and failures go to standard error as "NAME:LINE: message",
    // in the order of the lines.
    LineReader::Got Read(const Input& input);
    // One line given whole (a password typed at a prompt); its result ends
    // with lineEnd.
    void TakeLine(const std::string& source, size_t number, const std::string& line, const char* lineEnd);

    size_t Failures() const { return m_failures; }
    // Whether a password was refused as not UTF-8: the file is in another
    // encoding, most likely.
    bool NotUtf8() const { return m_notUtf8; }
    // The lengths of the first three results that are not empty: enough to
    // weigh a rekey's evidence, which more texts make strong.
    const std::vector<size_t>& FirstLengths() const { return m_firstLengths; }

private:
    void Convert(Piece& piece, const std::string& source, size_t number, char* line, size_t size, bool overlong,
                 const char* lineEnd) const;
    void Hand(Piece& piece);

    const Conversion& m_conversion;
    BatchKeys m_keys;
    Sink m_sink;
    bool m_anyBytes;
    bool m_notUtf8 = false;
    size_t m_failures = 0;
    std::vector<size_t> m_firstLengths;
};

// check's report: "NAME:LINE: ok", or what is wrong with the line's text.
class Check : Lines {
public:
    Check(const std::string& key, Sink sink, bool anyBytes) : m_key(key), m_sink(std::move(sink)), m_anyBytes(anyBytes) {}

    LineReader::Got Read(const Input& input);
    size_t Failures() const { return m_failures; }

private:
    const std::string& m_key;
    Sink m_sink;
    bool m_anyBytes;
    size_t m_failures = 0;
};

// The same verdict on one text for callers that name it their own way (a
// field of a configuration file): empty when it decrypts under key to a
// password, else what check reports.
std::string JudgeText(const std::string& key, const std::string& text, bool anyBytes);

}  // namespace zeltcrypt_tool
