/*
 * Enciphers or deciphers a single block with Crypto++'s IDEA, without chaining; neither length is
 * checked, so callers must pass 16 and 8 bytes.
 */
#include "Oracles.h"

#include <crypto++/idea.h>

namespace testing_support {

Bytes CryptoppIdeaBlock(const Bytes& key16, bool encrypt, const Bytes& block8)
{
    Bytes out(8);
    if (encrypt)
        CryptoPP::IDEA::Encryption(key16.data(), 16).ProcessBlock(block8.data(), out.data());
    else
        CryptoPP::IDEA::Decryption(key16.data(), 16).ProcessBlock(block8.data(), out.data());
    return out;
}

}  // namespace testing_support
