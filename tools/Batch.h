// encrypt's, decrypt's and rekey's lines: every line of an input converted
// into one output, which is kept only when every line converted. Read a
// piece at a time and worked on all cores (Pieces.h); what becomes of a
// line is the conversion's (Conversions.h).
#pragma once

#include "Conversions.h"
#include "Pieces.h"

#include <string>
#include <vector>

namespace zeltcrypt_tool {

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

}  // namespace zeltcrypt_tool
