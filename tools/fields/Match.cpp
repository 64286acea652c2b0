// Any other text: --match REGEX (ECMAScript, as std::regex has it), tried
// on each line, and the first group of each match is the value. A match's
// path is what it matched before the group, such as "Password=", so that
// a report names the place and never the value.
#include "fields/Lines.h"

#include <regex>

namespace zeltcrypt_tool::fields {

bool ScanMatch(std::string_view text, const Selection& selection, std::vector<Span>& spans, ScanError& error)
{
    Locator locator(text);
    std::regex expression;
    try {
        expression.assign(selection.match, std::regex::ECMAScript);
    } catch (const std::regex_error& e) {
        error.reason = std::string("--match is no regular expression: ") + e.what();
        error.selection = true;
        return false;
    }
    if (expression.mark_count() < 1) {
        error.reason = "--match needs a group, such as Password=(\\S+), whose match is the value";
        error.selection = true;
        return false;
    }
    for (const TextLine& line : SplitLines(text)) {
        // Matched where the line stands, so that no copy of its bytes is left.
        for (auto it = std::cregex_iterator(text.data() + line.start, text.data() + line.end, expression);
             it != std::cregex_iterator(); ++it) {
            const std::cmatch& match = *it;
            if (!match[1].matched)
                continue;
            const size_t start = line.start + static_cast<size_t>(match.position(1));
            const size_t before = static_cast<size_t>(match.position(1) - match.position(0));
            std::string path(text.substr(line.start + static_cast<size_t>(match.position(0)), before));
            const size_t length = static_cast<size_t>(match.length(1));
            spans.push_back(SpanAt(locator, start, start + length, Secret(text.data() + start, length),
                                   path.empty() ? "match" : path, 0));
        }
    }
    return true;
}

}  // namespace zeltcrypt_tool::fields
