// One run of a command on the values inside configuration files: what it
// was given, its keys, its files and what it found, and the steps that
// RunOnFields (FieldCommands.cpp) takes in turn. Private to the engine.
#pragma once

#include "fields/CheckReport.h"
#include "fields/FieldFile.h"
#include "fields/FieldOptions.h"
#include "platform/Secret.h"

#include <memory>
#include <vector>

namespace zeltcrypt_tool::fields {

struct Run {
    FieldCommand command;
    const Options& options;
    const FieldOptions& fields;
    bool inPlace;
    Secret key, newKey;
    std::vector<std::unique_ptr<FieldFile>> files;
    size_t failures = 0;
    bool keyTyped = false;  // the old key text came from the prompt
    std::vector<CheckEntry> checks;
};

// The files, before any key is taken (FieldInputs.cpp). RequireUsage
// refuses options that do not go together; PrepareFiles takes the files
// named and those of the trees, each with its format, and locks those
// that are rewritten in place.
void RequireUsage(Run& run);
void PrepareFiles(Run& run);
// Reads and scans every file; a file that does not read or parse fails the
// run before anything is converted.
void ScanFiles(Run& run);

// The values (FieldConversion.cpp): one file's, each judged and converted,
// its report and its passwords into out (check, decrypt); then the fields
// that matched nothing.
void ConvertFile(Run& run, FieldFile& file, SecretBuffer& out);
void ReportUnmatched(Run& run);

}  // namespace zeltcrypt_tool::fields
