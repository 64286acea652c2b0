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

// Each output prepared to rewrite its file in place, in the order of the
// files' identities (ids[i] is that of outputs[i]), so that two runs on the
// same files cannot wait for each other. A file met a second time is
// refused: a run that takes a file twice drops its repeats first.
void PrepareInIdentityOrder(const std::vector<Output*>& outputs, const std::vector<FileId>& ids);

}  // namespace zeltcrypt_tool
