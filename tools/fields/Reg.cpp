// Registry exports as regedit writes them ("Windows Registry Editor Version
// 5.00" in UTF-16 LE, converted before the scan, or "REGEDIT4" in the ANSI
// code page): [KEY] lines, then "Name"=... lines, "@" for the key's default
// value. Only REG_SZ values, "Name"="value", are selected; other types
// (dword:, hex(N):) are passed over with the lines that continue them.
// Names and keys are compared without case, as the registry does.
#include "fields/Lines.h"

namespace zeltcrypt_tool::fields {
namespace {

// A quoted string of regedit's at open: its end (the closing quote) and its
// meaning, \\ and \" undone. npos when it does not end on the line.
size_t ReadQuoted(std::string_view text, size_t open, size_t end, Secret& meaning)
{
    for (size_t i = open + 1; i < end; ++i) {
        if (text[i] == '\\' && i + 1 < end) {
            meaning.Append(text[++i]);
        } else if (text[i] == '"') {
            return i;
        } else {
            meaning.Append(text[i]);
        }
    }
    return std::string_view::npos;
}

bool EndsInBackslash(std::string_view text, const TextLine& line)
{
    size_t start = line.start, end = line.end;
    TrimBlanks(text, start, end);
    return end > start && text[end - 1] == '\\';
}

}  // namespace

bool ScanReg(std::string_view text, const Selection& selection, std::vector<Span>& spans, ScanError&)
{
    Locator locator(text);
    const std::vector<TextLine> lines = SplitLines(text);
    std::string key;
    for (size_t i = 0; i < lines.size(); ++i) {
        const TextLine& line = lines[i];
        size_t start = line.start, end = line.end;
        TrimBlanks(text, start, end);
        if (start == end || text[start] == ';')
            continue;
        if (text[start] == '[') {
            size_t close = text.rfind(']', end);
            close = close == std::string_view::npos || close < start ? end : close;
            key = std::string(text.substr(start + 1, close - start - 1));
            continue;
        }
        std::string name;
        size_t at = start;
        if (text[start] == '@') {
            name = "@";
            at = start + 1;
        } else if (text[start] == '"') {
            Secret quoted;
            const size_t close = ReadQuoted(text, start, end, quoted);
            if (close == std::string_view::npos)
                continue;
            name = quoted.Text();
            at = close + 1;
        } else {
            continue;
        }
        while (at < end && IsBlank(text[at]))
            ++at;
        if (at >= end || text[at] != '=')
            continue;
        ++at;
        while (at < end && IsBlank(text[at]))
            ++at;
        size_t field = 0;
        const bool selected = !key.empty() && key[0] != '-' && FindField(selection, key, name, '\\', true, field);
        if (at >= end || text[at] != '"') {
            if (selected) {
                Span span = SpanAt(locator, at, at, Secret(), key + "\\" + name, field);
                span.problem = "not a string value (REG_SZ)";
                spans.push_back(std::move(span));
            }
            // Another type: its hex lines may continue with a backslash.
            while (i + 1 < lines.size() && EndsInBackslash(text, lines[i]))
                ++i;
            continue;
        }
        Secret value;
        const size_t close = ReadQuoted(text, at, end, value);
        if (close == std::string_view::npos || !selected)
            continue;
        spans.push_back(SpanAt(locator, at + 1, close, std::move(value), key + "\\" + name, field));
    }
    return true;
}

}  // namespace zeltcrypt_tool::fields
