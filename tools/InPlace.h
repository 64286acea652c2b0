// Files rewritten in place, by the commands on lines and on configuration
// files alike: what such a file must be, and the one order in which a run
// locks them.
#pragma once

#include "Files.h"

#include <string>
#include <vector>

namespace zeltcrypt_tool {

class Output;

// Refuses, as a usage error, a name that does not reach a regular file by
// its name (as /dev/stdin and /dev/fd/N reach a descriptor).
void RequireRewritableInPlace(const std::string& name);

// The names of files given to rewrite in place, the second and later names of
// one file left out with a warning, so that a file given twice, by any names,
// is rewritten once, as the first of them. ids gets each kept file's identity.
std::vector<size_t> KeepFirstNameOfEachFile(const std::vector<std::string>& names, std::vector<FileId>& ids);

// Each output prepared to rewrite its file in place, in the order of the
// files' identities (ids[i] is that of outputs[i]), so that two runs on the
// same files cannot wait for each other. A file met a second time is
// refused: a run drops its repeats first (above).
void PrepareInIdentityOrder(const std::vector<Output*>& outputs, const std::vector<FileId>& ids);

}  // namespace zeltcrypt_tool
