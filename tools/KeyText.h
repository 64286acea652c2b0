// Where the tool finds key texts, and what it demands of them. A key text
// never comes from the command line, where process lists would show it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zeltcrypt_tool {

struct KeySource {
    const char* option;       // "--key-file" / "--new-key-file"
    std::string file;         // given with that option, or empty
    const char* environment;  // ZELTCRYPT_KEY / ZELTCRYPT_NEW_KEY
    const char* prompt;       // asked on the terminal when neither is given
    bool confirm;             // ask twice, for a key that will encipher
};

// The key text: the key file's first line, else the environment variable,
// else asked without echo on the controlling terminal. Both a file's line
// and a variable lose their line end ("\n", and one "\r" before it). Only
// the start of a key file is read (a key text is at most 32 bytes), so a
// device or a pipe that never ends is refused, not read without end. A key
// text that is empty, holds a zero byte or is too long for the library is
// refused; one shorter than 16 bytes, a key file that starts with a byte
// order mark, or one that others may read draws a warning. inputs are the
// files being read ("-" for standard input): a key file that is one of them
// is refused. Nothing, with the message said and *status set, when no
// usable key text is found.
std::optional<std::string> FindKeyText(const KeySource& source,
                                       const std::vector<std::string>& inputs, int& status);

}  // namespace zeltcrypt_tool
