// check's report on fields: one entry a value, and one a --field that
// matched nothing in a file; as lines ("FILE:LINE:COLUMN: PATH: ok") or, for
// monitoring, as JSON (--report json). It names no password.
#pragma once

#include "platform/Secret.h"

#include <string>
#include <vector>

namespace zeltcrypt_tool::fields {

struct CheckEntry {
    std::string file, path;
    size_t line = 0, column = 0;  // 0: a --field that matched nothing
    std::string problem;          // empty: ok
    size_t count = 1;             // values at the path in the file
};

void WriteCheckReport(const std::vector<CheckEntry>& entries, bool json, SecretBuffer& out);

}  // namespace zeltcrypt_tool::fields
