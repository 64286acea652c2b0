// What the line formats (INI, properties, env, reg) share: the lines of a
// text with their offsets, and how a --field names a value under a section.
#pragma once

#include "fields/Fields.h"

#include <string>
#include <string_view>
#include <vector>

namespace zeltcrypt_tool::fields {

// One line of a text: its bytes from start to end, without the line end
// ("\n", "\r\n", or a lone "\r" as old Mac files have it), and where the
// next line starts.
struct TextLine {
    size_t start, end, next;
    size_t number;  // from 1
};
std::vector<TextLine> SplitLines(std::string_view text);

inline bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}
// The offsets of text[start, end) without the blanks at either end.
void TrimBlanks(std::string_view text, size_t& start, size_t& end);

// A NAME=value line from start to end: its name without blanks, and
// where its value starts, after the '='. false when the line has none.
bool SplitAssignment(std::string_view text, size_t start, size_t end, std::string& name, size_t& valueStart);
// The end of a value that stands in no quotes: before the first of
// comments that follows a blank, and without the blanks at either end.
void CutBareValue(std::string_view text, size_t& start, size_t& end, std::string_view comments);

bool SameName(std::string_view one, std::string_view other, bool caseless);

// The index of the first --field that names the value name under section:
// as "SECTION" separator "NAME", or as "NAME" alone in any section. false
// when none does.
bool FindField(const Selection& selection, const std::string& section, const std::string& name, char separator,
               bool caseless, size_t& field);

// A span for [start, end) of the text that locator goes through, meaning
// value, found by field at path.
Span SpanAt(Locator& locator, size_t start, size_t end, Secret value, std::string path, size_t field);

// The UTF-8 bytes of a code point, for the formats that write \uXXXX.
void AppendUtf8(Secret& out, unsigned code);

}  // namespace zeltcrypt_tool::fields
