// One value of a configuration file converted by the same rules as a
// line: each fails with the reason as a std::runtime_error.
#pragma once

#include "platform/Secret.h"

#include <string>

namespace zeltcrypt_tool::fields {

// The password that a sound text holds (JudgeText said so).
Secret DecryptValue(const std::string& key, const std::string& text);

// encrypt's rule for a value, as for a line: what decrypt gives back, or
// nothing. A value that is a text under the key already stays (keep); one
// that looks like a text but is none under the key is refused, since
// encrypting it would bury a text under the wrong key. trailingSpaces: the
// password ends in spaces, which decryption does not give back.
Secret EncryptValue(const std::string& key, const std::string& value, bool anyBytes, bool& keep,
                    bool& trailingSpaces);

// A text under key as a text under newKey that decrypts to the same password.
Secret RekeyValue(const std::string& key, const std::string& newKey, const std::string& text, bool anyBytes);

}  // namespace zeltcrypt_tool::fields
