// The options of the commands that work on the values inside configuration
// files (--field, --match and the rest), and the commands that do it.
#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace zeltcrypt_tool {

struct Options;

struct FieldOptions {
    std::vector<std::string> fields;  // --field, each a path in the file's format
    std::string format;               // --format, else the file's extension
    std::string match;                // --match, a regular expression with a group
    bool inPlace = false;             // encrypt's --in-place (rekey's is its own)
    bool dryRun = false;
    std::vector<std::string> trees, include, exclude;  // -r, --include, --exclude
    std::string report = "text";                       // check's --report
    std::string keyId, newKeyId;
    // Whether a run works on fields instead of lines.
    bool Used() const
    {
        return !fields.empty() || !match.empty() || !trees.empty() || inPlace || dryRun || report != "text" ||
               !include.empty() || !exclude.empty();
    }
};

// The options above for one of encrypt, decrypt, rekey and check.
void AddFieldOptions(CLI::App& command, FieldOptions& options);

enum class FieldCommand { Encrypt, Decrypt, Rekey, Check };

// Every selected value of every file converted and the files rewritten,
// all or nothing; or, for check, reported on; for decrypt, printed.
void RunOnFields(FieldCommand command, const Options& options);

}  // namespace zeltcrypt_tool
