// Where the tool finds key texts. A key text never comes from the command
// line, where process lists would show it.
#pragma once

#include <optional>
#include <string>

namespace zeltcrypt_tool {

struct KeySource {
    std::string file;         // --key-file / --new-key-file, or empty
    const char* environment;  // ZELTCRYPT_KEY / ZELTCRYPT_NEW_KEY
    const char* prompt;       // asked on a terminal when neither is given
    bool confirm;             // ask twice, for a key that will encipher
};

// The key file's first line without its line end, else the environment
// variable, else a prompt without echo when standard input is a terminal.
// Returns nothing when none of them applies or the answer is unusable; the
// reason is in error.
std::optional<std::string> FindKeyText(const KeySource& source, std::string& error);

// Overwrites a secret string with the library's wipe and empties it.
void Wipe(std::string& secret);

}  // namespace zeltcrypt_tool
