// What --dry-run shows: a unified diff, as diff -u writes it, of a file's
// text before and after. Values hold no line break, so both have the same
// lines, and only lines with a value differ.
#include "fields/FieldFile.h"
#include "fields/Lines.h"

namespace zeltcrypt_tool::fields {
namespace {

constexpr size_t Context = 3;

std::string LineOf(std::string_view text, const TextLine& line)
{
    return std::string(text.substr(line.start, line.end - line.start));
}

}  // namespace

std::string UnifiedDiff(const std::string& name, std::string_view before, std::string_view after)
{
    const std::vector<TextLine> old = SplitLines(before), now = SplitLines(after);
    if (old.size() != now.size())
        return "";
    std::vector<size_t> changed;
    for (size_t i = 0; i < old.size(); ++i)
        if (LineOf(before, old[i]) != LineOf(after, now[i]))
            changed.push_back(i);
    if (changed.empty())
        return "";
    std::string diff = "--- " + name + "\n+++ " + name + "\n";
    for (size_t c = 0; c < changed.size();) {
        const size_t first = changed[c] > Context ? changed[c] - Context : 0;
        size_t last = changed[c];
        size_t next = c + 1;
        while (next < changed.size() && changed[next] <= last + 2 * Context + 1)
            last = changed[next++];
        last = last + Context < old.size() - 1 ? last + Context : old.size() - 1;
        const std::string count = std::to_string(last - first + 1), from = std::to_string(first + 1);
        diff += "@@ -" + from + "," + count + " +" + from + "," + count + " @@\n";
        std::string removed, added;
        const auto flush = [&] {
            diff += removed + added;
            removed.clear();
            added.clear();
        };
        for (size_t i = first; i <= last; ++i) {
            const std::string was = LineOf(before, old[i]), is = LineOf(after, now[i]);
            if (was == is) {
                flush();
                diff += " " + was + "\n";
            } else {
                removed += "-" + was + "\n";
                added += "+" + is + "\n";
            }
        }
        flush();
        c = next;
    }
    return diff;
}

}  // namespace zeltcrypt_tool::fields
