// Where the tool finds key texts, and what it demands of them. A key text
// never comes from the command line, where process lists would show it.
#pragma once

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

// The key text, from the first place that has one:
// 1. the key file's first line. Only its start is read (a key text is at
//    most 32 bytes), so a device or a pipe that never ends is refused, not
//    read without end; a key file that is one of inputs (the files being
//    read, "-" for standard input) is refused.
// 2. the environment variable's first line.
// 3. the answer to a prompt without echo on the controlling terminal.
// Refused: a key text that is empty, holds a zero byte or is too long for
// the library. Warned about: one shorter than 16 bytes, a key file that
// starts with a byte order mark, and one that others may read.
std::string FindKeyText(const KeySource& source, const std::vector<std::string>& inputs);

}  // namespace zeltcrypt_tool
