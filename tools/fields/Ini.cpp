// INI files as Windows' profile functions read them: [Section] lines, then
// Name=Value lines; names and sections compared without case; a value in
// matching quotes is what is inside them. Lines that start with ';' or '#'
// are comments, and so is what follows a blank and ';' or '#' after a value.
#include "fields/Lines.h"

namespace zeltcrypt_tool::fields {
namespace {

// The value's bytes from start to end on its line: inside its quotes, or
// up to a comment, without blanks at either end.
void FindValue(std::string_view text, size_t& start, size_t& end)
{
    TrimBlanks(text, start, end);
    if (start < end && (text[start] == '"' || text[start] == '\'')) {
        const size_t close = text.find(text[start], start + 1);
        if (close != std::string_view::npos && close < end) {
            size_t after = close + 1, rest = end;
            TrimBlanks(text, after, rest);
            if (after == rest || text[after] == ';' || text[after] == '#') {
                end = close;
                ++start;
                return;
            }
        }
    }
    CutBareValue(text, start, end, ";#");
}

}  // namespace

bool ScanIni(std::string_view text, const Selection& selection, std::vector<Span>& spans, ScanError&)
{
    Locator locator(text);
    std::string section;
    for (const TextLine& line : SplitLines(text)) {
        size_t start = line.start, end = line.end;
        TrimBlanks(text, start, end);
        if (start == end || text[start] == ';' || text[start] == '#')
            continue;
        if (text[start] == '[') {
            size_t close = text.find(']', start);
            if (close == std::string_view::npos || close > end)
                close = end;
            size_t from = start + 1;
            TrimBlanks(text, from, close);
            section = std::string(text.substr(from, close - from));
            continue;
        }
        std::string name;
        size_t valueStart = 0, valueEnd = end;
        if (!SplitAssignment(text, start, end, name, valueStart))
            continue;
        size_t field = 0;
        if (!FindField(selection, section, name, '/', true, field))
            continue;
        FindValue(text, valueStart, valueEnd);
        spans.push_back(SpanAt(locator, valueStart, valueEnd, Secret(text.data() + valueStart, valueEnd - valueStart),
                               section.empty() ? name : section + "/" + name, field));
    }
    return true;
}

}  // namespace zeltcrypt_tool::fields
