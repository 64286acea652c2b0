// What the commands do once their options are parsed. Each returns when it
// succeeded and fails through Exit otherwise.
#pragma once

#include "Options.h"

namespace zeltcrypt_tool {

// encrypt, decrypt and rekey: every line of every input converted, or
// nothing written.
void Encrypt(const Options& options);
void Decrypt(const Options& options);
void Rekey(const Options& options);

// check: a report on every line, on standard output; fails with status 1,
// after the report, when a line is not sound.
void CheckTexts(const Options& options);

// new-key: a fresh key text from the system's generator, on standard
// output or into a new file that only its owner may read.
void MakeNewKey(const Options& options);

// key-id: the fingerprint of the key that the key text makes.
void ShowKeyId(const Options& options);

}  // namespace zeltcrypt_tool
