// The files of a configuration tree found, and filtered by their names'
// globs (Tree.h).
#include "fields/Tree.h"

#include "Messages.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace zeltcrypt_tool::fields {
namespace {

namespace fs = std::filesystem;

// The tool's own words for what the file system said, as for every other
// failure; an error that errno has no value for in the library's words.
std::string ReasonOf(const std::error_code& error)
{
    const std::error_condition condition = error.default_error_condition();
    return condition.category() == std::generic_category() ? ReasonFor(condition.value()) : error.message();
}

// Whether name[at...] matches pattern[p...].
bool MatchFrom(const std::string& pattern, size_t p, const std::string& name, size_t at)
{
    while (p < pattern.size()) {
        const char c = pattern[p];
        if (c == '*') {
            for (size_t rest = at; rest <= name.size(); ++rest)
                if (MatchFrom(pattern, p + 1, name, rest))
                    return true;
            return false;
        }
        if (at == name.size())
            return false;
        if (c == '[') {
            const size_t close = pattern.find(']', p + 2);
            if (close != std::string::npos) {
                const bool negated = pattern[p + 1] == '!' || pattern[p + 1] == '^';
                bool found = false;
                for (size_t k = p + (negated ? 2 : 1); k < close; ++k) {
                    if (k + 2 < close && pattern[k + 1] == '-') {
                        found = found || (name[at] >= pattern[k] && name[at] <= pattern[k + 2]);
                        k += 2;
                    } else {
                        found = found || name[at] == pattern[k];
                    }
                }
                if (found == negated)
                    return false;
                p = close + 1;
                ++at;
                continue;
            }
        }
        if (c != '?' && c != name[at])
            return false;
        ++p;
        ++at;
    }
    return at == name.size();
}

bool Within(const fs::path& root, const fs::path& path)
{
    auto r = root.begin(), p = path.begin();
    for (; r != root.end(); ++r, ++p)
        if (p == path.end() || *r != *p)
            return false;
    return true;
}

}  // namespace

bool MatchesGlob(const std::string& pattern, const std::string& name)
{
    return MatchFrom(pattern, 0, name, 0);
}

bool FindTreeFiles(const std::string& folder, const TreeFilter& filter, std::vector<std::string>& files,
                   std::vector<std::string>& skipped, std::vector<std::string>& dangling, std::string& reason)
{
    std::error_code error;
    const fs::path start = fs::u8path(folder);
    const fs::path root = fs::canonical(start, error);
    if (error || !fs::is_directory(root, error)) {
        reason = error ? ReasonOf(error) : "not a folder";
        return false;
    }
    std::vector<std::string> found;
    std::vector<fs::path> reached;
    fs::recursive_directory_iterator it(start, fs::directory_options::skip_permission_denied, error), end;
    for (; !error && it != end; it.increment(error)) {
        const fs::directory_entry& entry = *it;
        const std::string name = entry.path().filename().u8string();
        // A link to no file (its file removed, a loop) leads nowhere to
        // rewrite; anything else that cannot be followed fails the tree.
        const fs::path real = fs::canonical(entry.path(), error);
        if (error && entry.is_symlink()) {
            error.clear();
            dangling.push_back(entry.path().u8string());
            continue;
        }
        if (error)
            break;
        // A link that leads out of the tree is not followed either.
        if (!Within(root, real)) {
            skipped.push_back(entry.path().u8string());
            if (entry.is_directory(error))
                it.disable_recursion_pending();
            continue;
        }
        if (entry.is_directory(error) || !entry.is_regular_file(error))
            continue;
        if (!filter.include.empty() &&
            std::none_of(filter.include.begin(), filter.include.end(),
                         [&](const std::string& glob) { return MatchesGlob(glob, name); }))
            continue;
        if (std::any_of(filter.exclude.begin(), filter.exclude.end(),
                        [&](const std::string& glob) { return MatchesGlob(glob, name); }))
            continue;
        if (std::find(reached.begin(), reached.end(), real) != reached.end())
            continue;  // the same file by a link inside the tree: rewritten once
        reached.push_back(real);
        found.push_back(entry.path().u8string());
    }
    if (error) {
        reason = ReasonOf(error);
        return false;
    }
    std::sort(found.begin(), found.end());
    std::sort(skipped.begin(), skipped.end());
    std::sort(dangling.begin(), dangling.end());
    files.insert(files.end(), found.begin(), found.end());
    return true;
}

}  // namespace zeltcrypt_tool::fields
