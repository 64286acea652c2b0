// The cipher against Crypto++'s IDEA. The first 16 bytes are the key, the
// next up to 24 the data, completed with zero bytes, so that keys and
// blocks of zero words, the edge of the multiplication, come easily.
// - The first 8 bytes of data as one block: both schedules give Crypto++'s
//   answers, and decryption undoes encryption.
// - All of the data through IdeaCbcCrypt, with the key's first 8 bytes as
//   the IV, in both modes, against Crypto++'s CBC over the data completed
//   with zeros to whole blocks: encryption gives all of its blocks,
//   decryption as many bytes as the data has (a partial last block is
//   deciphered whole and cut).
#include "Support.h"
#include "zeltcrypt/IdeaCbcCrypt.h"

#include <crypto++/idea.h>
#include <crypto++/modes.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

using testing_support::Require;

namespace {

constexpr int MaxData = 24;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    unsigned char input[16 + MaxData] = {};
    std::memcpy(input, data, size < sizeof input ? size : sizeof input);
    const unsigned char* key = input;
    const unsigned char* block = input + 16;

    zeltcrypt::IdeaSchedule encryption, decryption;
    zeltcrypt::ExpandIdeaKey(key, encryption);
    zeltcrypt::InvertIdeaSchedule(encryption, decryption);
    unsigned char ours[MaxData], theirs[MaxData], back[MaxData];

    zeltcrypt::CryptIdeaBlock(encryption, block, ours);
    CryptoPP::IDEA::Encryption(key, 16).ProcessBlock(block, theirs);
    Require(std::memcmp(ours, theirs, 8) == 0);
    zeltcrypt::CryptIdeaBlock(decryption, ours, back);
    Require(std::memcmp(back, block, 8) == 0);

    zeltcrypt::CryptIdeaBlock(decryption, block, ours);
    CryptoPP::IDEA::Decryption(key, 16).ProcessBlock(block, theirs);
    Require(std::memcmp(ours, theirs, 8) == 0);

    const int length = size > 16 ? static_cast<int>(size - 16 < MaxData ? size - 16 : MaxData) : 0;
    const int whole = (length + 7) / 8 * 8;
    unsigned char keyBuffer[zeltcrypt::WorkBufferSize] = {};
    std::memcpy(keyBuffer, key, 16);
    Require(zeltcrypt::IdeaCbcCrypt(keyBuffer, 16, zeltcrypt::ModeEncrypt, block, length, ours) == 0);
    CryptoPP::CBC_Mode<CryptoPP::IDEA>::Encryption(key, 16, key).ProcessData(theirs, block, whole);
    Require(std::memcmp(ours, theirs, whole) == 0);
    Require(zeltcrypt::IdeaCbcCrypt(keyBuffer, 16, zeltcrypt::ModeDecrypt, block, length, ours) == 0);
    CryptoPP::CBC_Mode<CryptoPP::IDEA>::Decryption(key, 16, key).ProcessData(theirs, block, whole);
    Require(std::memcmp(ours, theirs, length) == 0);
    return 0;
}
