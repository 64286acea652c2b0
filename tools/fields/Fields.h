// The password texts inside configuration files: a format module finds the
// values that a selection names and says where each stands in the file's
// bytes; the engine (FieldCommands.cpp) converts them and rewrites only
// those bytes. One module a format, each behind one scan function.
#pragma once

#include "platform/Secret.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zeltcrypt_tool::fields {

enum class Format { Ini, Properties, Env, Reg, Xml, Json, Yaml, Match };

// What a run selects: the --field paths, or the --match expression.
struct Selection {
    std::vector<std::string> fields;
    std::string match;  // its first group is the value
};

// One selected value. offset and length are those of its raw bytes (inside
// any quotes) in the text handed to the scan; value is what they mean, the
// escapes of the format undone. field is the index of the --field that
// selected it (0 for --match). A value that cannot be rewritten where it
// stands, or is no string, carries the reason in problem.
struct Span {
    size_t offset = 0, length = 0;
    Secret value;
    std::string path;
    size_t line = 0, column = 0;
    size_t field = 0;
    std::string problem;
};

// Why a file does not parse, and where.
struct ScanError {
    size_t line = 0, column = 0;
    std::string reason;
    bool selection = false;  // the --field is at fault, not the file
};

// The values of text that selection names, in the order of the file, or
// false with the error. text is UTF-8 without a byte order mark (a .reg
// file's UTF-16 converted before).
using ScanFunction = bool (*)(std::string_view text, const Selection& selection, std::vector<Span>& spans,
                              ScanError& error);

bool ScanIni(std::string_view text, const Selection& selection, std::vector<Span>& spans, ScanError& error);
bool ScanProperties(std::string_view text, const Selection& selection, std::vector<Span>& spans, ScanError& error);
bool ScanEnv(std::string_view text, const Selection& selection, std::vector<Span>& spans, ScanError& error);
bool ScanReg(std::string_view text, const Selection& selection, std::vector<Span>& spans, ScanError& error);
bool ScanXml(std::string_view text, const Selection& selection, std::vector<Span>& spans, ScanError& error);
bool ScanJson(std::string_view text, const Selection& selection, std::vector<Span>& spans, ScanError& error);
bool ScanYaml(std::string_view text, const Selection& selection, std::vector<Span>& spans, ScanError& error);
bool ScanMatch(std::string_view text, const Selection& selection, std::vector<Span>& spans, ScanError& error);

// The format a name gives (ini, properties, env, reg, xml, json, yaml,
// match), or a file's extension; false when neither says one.
bool FormatNamed(const std::string& name, Format& format);
bool FormatOfFile(const std::string& file, Format& format);
ScanFunction ScannerOf(Format format);
const char* NameOf(Format format);

// The line and column (both from 1, the column in bytes) of offset in text.
void LocateOffset(std::string_view text, size_t offset, size_t& line, size_t& column);

// The same for the values of one scan, which come in the order of the
// file: each is counted on from the one before (from the start again only
// for an offset before it), so that a file of many values is gone through
// once, not once for each.
class Locator {
public:
    explicit Locator(std::string_view text) : m_text(text) {}
    void Locate(size_t offset, size_t& line, size_t& column);

private:
    std::string_view m_text;
    size_t m_at = 0;     // every byte before it is counted in
    size_t m_line = 1;   // the line of m_at
    size_t m_start = 0;  // where that line starts
};

// A .reg file's UTF-16 LE (after its byte order mark) as UTF-8 and back,
// losslessly: a lone surrogate becomes the three bytes that UTF-8 would give
// it, so that any file comes back as it was.
Secret Utf8OfUtf16(std::string_view bytes);
Secret Utf16OfUtf8(std::string_view text);

}  // namespace zeltcrypt_tool::fields
