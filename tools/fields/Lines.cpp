// What the line formats share: a text's lines with their offsets, names
// and bare values cut out, and a value's place (Lines.h).
#include "fields/Lines.h"

namespace zeltcrypt_tool::fields {

// Cuts a text into lines and a line into name and value, working on half-open byte ranges of the
// one text, so that a result still says where it stands in the file. A scanner walks the lines,
// splits each at its '=', asks FindField whether the name is selected, narrows the value's range
// and hands it to SpanAt. In "a\r\nb" the lines are [0, 1) with next 3, and [3, 4). An empty text
// has no lines, and a line break at the end adds no empty one.
std::vector<TextLine> SplitLines(std::string_view text)
{
    std::vector<TextLine> lines;
    size_t start = 0, number = 1;
    while (start < text.size()) {
        size_t end = start;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r')
            ++end;
        size_t next = end;
        if (next < text.size())
            next += text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n' ? 2 : 1;
        lines.push_back({start, end, next, number++});
        start = next;
    }
    return lines;
}

// A range of blanks alone ends up empty, with start moved to end.
void TrimBlanks(std::string_view text, size_t& start, size_t& end)
{
    while (start < end && IsBlank(text[start]))
        ++start;
    while (end > start && IsBlank(text[end - 1]))
        --end;
}

bool SplitAssignment(std::string_view text, size_t start, size_t end, std::string& name, size_t& valueStart)
{
    // The search runs on past the line, so a hit at or after end belongs to a later one. The first
    // '=' splits: "a=b=c" is a with the value "b=c".
    const size_t equals = text.find('=', start);
    if (equals == std::string_view::npos || equals >= end)
        return false;
    size_t nameEnd = equals;
    TrimBlanks(text, start, nameEnd);
    name = std::string(text.substr(start, nameEnd - start));
    valueStart = equals + 1;
    return true;
}

// With ";#" the text "pa;ss ;note" is cut to "pa;ss": the first ';' follows no blank and stays. A
// comment character at start stays too, as i > start fails there.
void CutBareValue(std::string_view text, size_t& start, size_t& end, std::string_view comments)
{
    for (size_t i = start; i < end; ++i)
        if (comments.find(text[i]) != std::string_view::npos && i > start && IsBlank(text[i - 1])) {
            end = i;
            break;
        }
    TrimBlanks(text, start, end);
}

bool SameName(std::string_view one, std::string_view other, bool caseless)
{
    if (one.size() != other.size())
        return false;
    for (size_t i = 0; i < one.size(); ++i) {
        char a = one[i], b = other[i];
        if (caseless) {
            // ASCII letters only: what a profile or registry reader folds in
            // every code page alike.
            a = a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a;
            b = b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b;
        }
        if (a != b)
            return false;
    }
    return true;
}

bool FindField(const Selection& selection, const std::string& section, const std::string& name, char separator,
               bool caseless, size_t& field)
{
    // For instance "Db/Password" for Password under Db with '/'. Without a section this would
    // begin with the separator, so the test below then leaves it out.
    const std::string full = section + separator + name;
    for (size_t i = 0; i < selection.fields.size(); ++i) {
        const std::string& wanted = selection.fields[i];
        // The order of the --field options decides, not how exact they are: a bare name given
        // first wins over a later one with the section.
        if (SameName(wanted, name, caseless) || (!section.empty() && SameName(wanted, full, caseless))) {
            field = i;
            return true;
        }
    }
    return false;
}

Span SpanAt(Locator& locator, size_t start, size_t end, Secret value, std::string path, size_t field)
{
    Span span;
    span.offset = start;
    span.length = end - start;
    span.value = std::move(value);
    span.path = std::move(path);
    span.field = field;
    // Calls with rising start let the locator count on instead of beginning again.
    locator.Locate(start, span.line, span.column);
    return span;
}

// Takes a whole code point: surrogate halves must be joined before, or each becomes three bytes of
// its own. 0xE9 gives C3 A9.
void AppendUtf8(Secret& out, unsigned code)
{
    if (code < 0x80) {
        out.Append(static_cast<char>(code));
    } else if (code < 0x800) {
        out.Append(static_cast<char>(0xC0 | code >> 6));
        out.Append(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.Append(static_cast<char>(0xE0 | code >> 12));
        out.Append(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
        out.Append(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.Append(static_cast<char>(0xF0 | code >> 18));
        out.Append(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
        out.Append(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
        out.Append(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

}  // namespace zeltcrypt_tool::fields
