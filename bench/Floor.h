// The floor: the least a call costs on Crypto++'s IDEA, which is the key
// schedule and CBC chaining over whole blocks, with the IV taken from the key.
#pragma once

#include <crypto++/idea.h>
#include <crypto++/misc.h>

#include <cstring>

namespace bench {

inline void FloorEncryptOnce(const unsigned char* key, int length, const unsigned char* plain,
                             unsigned char* cipher)
{
    const CryptoPP::IDEA::Encryption idea(key, 16);
    unsigned char chain[8];
    std::memcpy(chain, key, 8);
    for (int at = 0; at < length; at += 8) {
        CryptoPP::xorbuf(chain, plain + at, 8);
        idea.ProcessBlock(chain);
        std::memcpy(cipher + at, chain, 8);
    }
}

inline void FloorDecryptOnce(const unsigned char* key, int length, const unsigned char* cipher,
                             unsigned char* plain)
{
    const CryptoPP::IDEA::Decryption idea(key, 16);
    const unsigned char* chain = key;
    for (int at = 0; at < length; at += 8) {
        idea.ProcessAndXorBlock(cipher + at, chain, plain + at);
        chain = cipher + at;
    }
}

}  // namespace bench
