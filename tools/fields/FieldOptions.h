// The options of the commands that work on the values inside configuration
// files (--field, --match and the rest) as the parser takes them, and the
// commands that do it.
#pragma once

#include "Options.h"

namespace CLI {
class App;
}

namespace zeltcrypt_tool {

// FieldOptions' options (Options.h) for one of encrypt, decrypt, rekey and check.
void AddFieldOptions(CLI::App& command, FieldOptions& options);

enum class FieldCommand { Encrypt, Decrypt, Rekey, Check };

// Every selected value of every file converted and the files rewritten,
// all or nothing; or, for check, reported on; for decrypt, printed.
void RunOnFields(FieldCommand command, const Options& options);

}  // namespace zeltcrypt_tool
