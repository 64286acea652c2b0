// What the command line gives the commands once it is parsed: the options
// of every command, and those of the values inside configuration files.
#pragma once

#include <string>
#include <vector>

namespace zeltcrypt_tool {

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

struct Options {
    std::string keyFile, newKeyFile, output;
    bool inPlace = false, anyBytes = false, force = false;
    std::vector<std::string> files;    // none: standard input
    std::vector<std::string> helpFor;  // help's command, if one is named
    FieldOptions fieldOptions;         // the values inside configuration files
};

}  // namespace zeltcrypt_tool
