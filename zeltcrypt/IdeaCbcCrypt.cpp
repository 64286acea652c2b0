#include "zeltcrypt/IdeaCbcCrypt.h"

#include "zeltcrypt/Wipe.h"

#include <crypto++/idea.h>
#include <crypto++/misc.h>

#include <cstring>

namespace zeltcrypt {
namespace {

using Block = unsigned char[IdeaBlockSize];

// The chaining value and the block being worked on hold key and plaintext
// material, so they are wiped on the way out whatever the path.
struct CbcState {
    Block chain;
    Block work;
    ~CbcState() { Wipe(this, sizeof *this); }
};

// Copies up to one block of input, completing a partial block with zeros,
// so that no input byte beyond the given length is read.
int LoadBlock(Block block, const unsigned char* input, int remaining)
{
    const int taken = remaining < IdeaBlockSize ? remaining : IdeaBlockSize;
    std::memset(block, 0, IdeaBlockSize);
    std::memcpy(block, input, static_cast<size_t>(taken));
    return taken;
}

void EncryptCbc(const unsigned char* keyBuffer, const unsigned char* input, int length,
                unsigned char* output)
{
    const CryptoPP::IDEA::Encryption cipher(keyBuffer, IdeaKeyLength);
    CbcState state;
    std::memcpy(state.chain, keyBuffer, IdeaBlockSize);
    for (int at = 0; at < length; at += IdeaBlockSize) {
        LoadBlock(state.work, input + at, length - at);
        CryptoPP::xorbuf(state.work, state.chain, IdeaBlockSize);
        cipher.ProcessBlock(state.work, state.chain);
        std::memcpy(output + at, state.chain, IdeaBlockSize);
    }
}

// A trailing partial block (only texts that no encryptor produced give one)
// is completed with zero bytes, deciphered as a whole block chained to the
// preceding input block (the IV when it is the first), and only as many
// leading bytes of the result are kept as the partial block had.
void DecryptCbc(const unsigned char* keyBuffer, const unsigned char* input, int length,
                unsigned char* output)
{
    const CryptoPP::IDEA::Decryption cipher(keyBuffer, IdeaKeyLength);
    CbcState state;
    std::memcpy(state.chain, keyBuffer, IdeaBlockSize);
    for (int at = 0; at < length; at += IdeaBlockSize) {
        const int taken = LoadBlock(state.work, input + at, length - at);
        cipher.ProcessAndXorBlock(state.work, state.chain, state.work);
        std::memcpy(output + at, state.work, static_cast<size_t>(taken));
        std::memcpy(state.chain, input + at, static_cast<size_t>(taken));
    }
}

}  // namespace

int IdeaCbcCrypt(const unsigned char* keyBuffer, int keyLength, unsigned char mode,
                 const unsigned char* input, int length, unsigned char* output)
{
    if (keyLength != IdeaKeyLength)
        return -1;
    if (mode == ModeEncrypt)
        EncryptCbc(keyBuffer, input, length, output);
    else if (mode == ModeDecrypt)
        DecryptCbc(keyBuffer, input, length, output);
    else
        return -1;
    return 0;
}

}  // namespace zeltcrypt
