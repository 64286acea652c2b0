// .env files as dotenv and docker compose read them: NAME=value lines,
// perhaps after "export"; a value in double quotes with backslash escapes,
// in single quotes as it stands, or bare up to a blank and '#'. Names are
// compared with their case, as environment variables are.
#include "fields/Lines.h"

namespace zeltcrypt_tool::fields {
namespace {

Secret UnescapeDoubleQuoted(std::string_view raw)
{
    Secret out;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\' || i + 1 == raw.size()) {
            out.Append(raw[i]);
            continue;
        }
        const char c = raw[++i];
        out.Append(c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c);
    }
    return out;
}

// The closing quote of a value that opened at open, or npos.
size_t FindClosingQuote(std::string_view text, size_t open)
{
    const char quote = text[open];
    for (size_t i = open + 1; i < text.size(); ++i) {
        if (quote == '"' && text[i] == '\\')
            ++i;
        else if (text[i] == quote)
            return i;
    }
    return std::string_view::npos;
}

}  // namespace

bool ScanEnv(std::string_view text, const Selection& selection, std::vector<Span>& spans, ScanError&)
{
    Locator locator(text);
    const std::vector<TextLine> lines = SplitLines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        const TextLine& line = lines[i];
        size_t start = line.start, end = line.end;
        TrimBlanks(text, start, end);
        if (start == end || text[start] == '#')
            continue;
        if (text.substr(start, 7) == "export " || text.substr(start, 7) == "export\t") {
            start += 7;
            TrimBlanks(text, start, end);
        }
        std::string name;
        size_t valueStart = 0, valueEnd = end;
        if (!SplitAssignment(text, start, end, name, valueStart))
            continue;
        TrimBlanks(text, valueStart, valueEnd);
        Secret value;
        bool spansLines = false;
        if (valueStart < valueEnd && (text[valueStart] == '"' || text[valueStart] == '\'')) {
            const size_t close = FindClosingQuote(text, valueStart);
            if (close == std::string_view::npos)
                continue;  // no value a reader would take
            const char quote = text[valueStart];
            ++valueStart;
            valueEnd = close;
            spansLines = close > line.end;
            while (spansLines && i + 1 < lines.size() && lines[i + 1].start <= close)
                ++i;  // the lines inside the quotes are no lines of their own
            const std::string_view raw = text.substr(valueStart, valueEnd - valueStart);
            value = quote == '"' ? UnescapeDoubleQuoted(raw) : Secret(raw.data(), raw.size());
        } else {
            CutBareValue(text, valueStart, valueEnd, "#");
            value = Secret(text.data() + valueStart, valueEnd - valueStart);
        }
        size_t field = 0;
        if (!FindField(selection, "", name, '/', false, field))
            continue;
        Span span = SpanAt(locator, valueStart, valueEnd, spansLines ? Secret() : std::move(value), name, field);
        if (spansLines)
            span.problem = "the value spans lines; only a value on one line is rewritten";
        spans.push_back(std::move(span));
    }
    return true;
}

}  // namespace zeltcrypt_tool::fields
