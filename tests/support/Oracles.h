// The independent IDEA implementations that tests compare against:
// libgcrypt and Crypto++. Neither shares a line with the library.
#pragma once

#include "Support.h"

namespace testing_support {

// libgcrypt's IDEA-CBC over whole blocks.
Bytes GcryptIdeaCbc(const Bytes& key16, const Bytes& iv8, bool encrypt, const Bytes& data);

// What EncryptPassword must give, computed with libgcrypt and the reference
// Base64 encoder alone.
std::string ExpectedText(const std::string& key, const std::string& password);

// One block through Crypto++'s IDEA under a 16-byte key.
Bytes CryptoppIdeaBlock(const Bytes& key16, bool encrypt, const Bytes& block8);

}  // namespace testing_support
