// Java .properties files as Properties.load reads them: a logical line is
// continued while a natural line ends in an odd number of backslashes; its
// key ends at the first unescaped '=', ':' or blank; backslash escapes
// (\t \n \r \f \uXXXX, and \X for X) in keys and values; comment lines
// start with '#' or '!'. A value keeps its trailing blanks, as Java does.
#include "fields/Lines.h"

namespace zeltcrypt_tool::fields {
namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\f';
}

int HexDigit(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// The meaning of raw, which holds no line end: its escapes undone, UTF-16
// pairs of \u escapes joined. A lone surrogate, high or low, stays as the
// three bytes UTF-8 would give it, which no text is.
Secret Unescape(std::string_view raw)
{
    Secret out;
    unsigned high = 0;  // a high surrogate that waits for its low one
    const auto lone = [&] {
        if (high)
            AppendUtf8(out, high);
        high = 0;
    };
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\' || i + 1 == raw.size()) {
            lone();
            out.Append(raw[i]);
            continue;
        }
        const char c = raw[++i];
        if (c == 'u' && i + 4 < raw.size()) {
            unsigned code = 0;
            bool ok = true;
            for (size_t k = 1; ok && k <= 4; ++k) {
                const int digit = HexDigit(raw[i + k]);
                ok = digit >= 0;
                code = code << 4 | static_cast<unsigned>(ok ? digit : 0);
            }
            if (ok) {
                i += 4;
                if (code >= 0xDC00 && code <= 0xDFFF && high) {
                    code = 0x10000 + ((high - 0xD800) << 10) + (code - 0xDC00);
                    high = 0;
                }
                lone();
                if (code >= 0xD800 && code <= 0xDBFF)
                    high = code;
                else
                    AppendUtf8(out, code);
                continue;
            }
        }
        lone();
        out.Append(c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c == 'f' ? '\f' : c);
    }
    lone();
    return out;
}

// Whether a natural line ends in an odd number of backslashes.
bool Continues(std::string_view text, const TextLine& line)
{
    size_t count = 0;
    for (size_t i = line.end; i > line.start && text[i - 1] == '\\'; --i)
        ++count;
    return count % 2 == 1;
}

}  // namespace

bool ScanProperties(std::string_view text, const Selection& selection, std::vector<Span>& spans, ScanError&)
{
    Locator locator(text);
    const std::vector<TextLine> lines = SplitLines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        const TextLine& first = lines[i];
        const size_t firstIndex = i;
        size_t last = i;
        size_t start = first.start;
        while (start < first.end && IsSpace(text[start]))
            ++start;
        if (start == first.end || text[start] == '#' || text[start] == '!')
            continue;  // a comment line is never continued
        while (last + 1 < lines.size() && Continues(text, lines[last]))
            ++last;
        i = last;  // the lines it continued over are no lines of their own
        // The key, on the first natural line (a key continued over lines
        // is not selected).
        size_t at = start;
        while (at < first.end && text[at] != '=' && text[at] != ':' && !IsSpace(text[at]))
            at += text[at] == '\\' ? 2 : 1;
        at = at > first.end ? first.end : at;
        const std::string key = Unescape(text.substr(start, at - start)).Text();
        size_t field = 0;
        if (!FindField(selection, "", key, '/', false, field))
            continue;
        while (at < first.end && IsSpace(text[at]))
            ++at;
        if (at < first.end && (text[at] == '=' || text[at] == ':'))
            ++at;
        while (at < first.end && IsSpace(text[at]))
            ++at;
        if (last != firstIndex) {
            Span span = SpanAt(locator, at, at, Secret(), key, field);
            span.problem = "the value is continued over several lines; only a value on one line is rewritten";
            spans.push_back(std::move(span));
            continue;
        }
        spans.push_back(SpanAt(locator, at, first.end, Unescape(text.substr(at, first.end - at)), key, field));
    }
    return true;
}

}  // namespace zeltcrypt_tool::fields
