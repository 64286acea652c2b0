// A key's fingerprint, as ssh-keygen -l shows one: a key check value made
// with the cipher itself, as payment systems make them. It is 32 bits of
// the library's text of a fixed 24-byte label under the key, bytes 16 to 19
// of the text's cipher bytes (its last block, which depends on every byte
// of the label). The label holds control characters, so that no password
// the tool takes is the label, and no stored text gives the fingerprint
// away. Finding the key from it is a search of the whole key space, as with
// any text whose password is known; 32 bits let a wrong key match about
// once in four billion.
#pragma once

#include <string>

namespace zeltcrypt_tool {

// Eight lower-case hexadecimal digits; empty if the library refused the key.
std::string KeyIdOf(const std::string& keyText);

// Whether given (--key-id) names id: case and '-' or ':' between the
// digits do not count.
bool SameKeyId(const std::string& given, const std::string& id);

// Refuses, before any file is read, a key text whose fingerprint is not
// the one wanted (when one is): "what's fingerprint is X, not Y (option)".
void RequireKeyId(const std::string& wanted, const std::string& keyText, const char* what, const char* option);

}  // namespace zeltcrypt_tool
