// check's report on the lines of an input: "NAME:LINE: ok", or what is
// wrong with the line's text (Verdicts.h), with no password shown. Read a
// piece at a time and worked on all cores (Pieces.h); the report is handed
// on as it is made.
#pragma once

#include "Pieces.h"

#include <string>

namespace zeltcrypt_tool {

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

}  // namespace zeltcrypt_tool
