// Where the tool finds key texts, and what it demands of them. A key text
// never comes from the command line, where process lists would show it.
#pragma once

#include "platform/Secret.h"

#include <string>
#include <vector>

namespace zeltcrypt_tool {

struct KeySource {
    const char* what;         // "key text" / "new key text", as messages name it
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
// Refused, from every source: a key text that is empty, holds a zero byte
// (which would cut it short for the library) or is too long for it; and a
// key file in UTF-16. Warned about, once each: a key
// text shorter or longer than the 16 bytes that make the key, one that ends
// in spaces or tabs, a key file that starts with a byte order mark, one
// that others may read, and one that belongs to another user.
Secret FindKeyText(const KeySource& source, const std::vector<std::string>& inputs);

// Where a command's key text comes from (--key-file, ZELTCRYPT_KEY, the
// prompt "Key text: ", asked twice when it will encipher), and a rekey's
// new one (--new-key-file, ZELTCRYPT_NEW_KEY, "New key text: ", always
// asked twice).
KeySource KeyTextSource(const std::string& keyFile, bool enciphers);
KeySource NewKeyTextSource(const std::string& newKeyFile);

// Refuses a new key text that makes the same key as the old one: a rekey
// that changes nothing would let its operator believe the key was rotated.
void RequireNewKey(const std::string& oldKey, const std::string& newKey);

// Whether two key texts make the same key: the same first 16 bytes, a
// shorter text filled with zero bytes, as the library takes them. Compared
// in constant time, since both are secrets.
bool MakeTheSameKey(const std::string& one, const std::string& other);

}  // namespace zeltcrypt_tool
