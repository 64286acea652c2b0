// How sure a rekey is that its old key text is right. Under a wrong key a
// text decrypts to random bytes, which pass the verdict only seldom: a
// one-block text about once in 700 (2,890 of 2,000,000 texts of random
// 8-byte passwords under five wrong keys, 0.14 %); the bound taken is once
// in 500, and each block more multiplies it, its bytes as random as the
// first's. A run's evidence is weak when a wrong key would pass all its
// texts with a chance above one in a million: one or two short texts.
#pragma once

#include <string>
#include <vector>

namespace zeltcrypt_tool {

// Whether the old key text will come from the prompt: no key file was
// given and ZELTCRYPT_KEY is not set.
bool IsKeyTextTyped(const std::string& keyFile);

// With weak evidence and a typed old key text, whose typo would make each
// password random bytes under the new key, the old key text is asked for a
// second time, with its key id shown, before any file is changed. Fails
// when the two make different keys.
void RequireStrongEvidence(const std::string& key, const std::vector<size_t>& textLengths, bool keyTyped);

}  // namespace zeltcrypt_tool
