// The block cipher against Crypto++'s IDEA: for any 16-byte key and 8-byte
// block, both schedules give Crypto++'s answers, and decryption undoes
// encryption. Short inputs are completed with zero bytes, so keys and
// blocks of zero words, the edge of the multiplication, come easily.
#include "zeltcrypt/Idea.h"

#include <crypto++/idea.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    unsigned char input[24] = {};
    std::memcpy(input, data, size < sizeof input ? size : sizeof input);
    const unsigned char* key = input;
    const unsigned char* block = input + 16;

    zeltcrypt::IdeaSchedule encryption, decryption;
    zeltcrypt::ExpandIdeaKey(key, encryption);
    zeltcrypt::InvertIdeaSchedule(encryption, decryption);
    unsigned char ours[8], theirs[8], back[8];

    zeltcrypt::CryptIdeaBlock(encryption, block, ours);
    CryptoPP::IDEA::Encryption(key, 16).ProcessBlock(block, theirs);
    Require(std::memcmp(ours, theirs, 8) == 0);
    zeltcrypt::CryptIdeaBlock(decryption, ours, back);
    Require(std::memcmp(back, block, 8) == 0);

    zeltcrypt::CryptIdeaBlock(decryption, block, ours);
    CryptoPP::IDEA::Decryption(key, 16).ProcessBlock(block, theirs);
    Require(std::memcmp(ours, theirs, 8) == 0);
    return 0;
}
