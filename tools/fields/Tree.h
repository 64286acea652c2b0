// The files of a configuration tree (-r FOLDER), as grep -r finds them:
// --include and --exclude are globs (*, ?, [...]) on a file's name. A link
// that leads out of the tree is not followed; one inside it is taken as
// the file it reaches, once.
#pragma once

#include <string>
#include <vector>

namespace zeltcrypt_tool::fields {

struct TreeFilter {
    std::vector<std::string> include, exclude;
};

bool MatchesGlob(const std::string& pattern, const std::string& name);

// The regular files under folder that pass filter, in the order of their
// names, as paths that begin with folder. false with the reason when the
// folder cannot be read; skipped gets the links that lead out, dangling
// those that lead to no file.
bool FindTreeFiles(const std::string& folder, const TreeFilter& filter, std::vector<std::string>& files,
                   std::vector<std::string>& skipped, std::vector<std::string>& dangling, std::string& reason);

}  // namespace zeltcrypt_tool::fields
