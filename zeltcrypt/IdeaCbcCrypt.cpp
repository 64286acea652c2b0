#include "zeltcrypt/IdeaCbcCrypt.h"

#include "zeltcrypt/Wipe.h"

#include <cstring>

namespace zeltcrypt {
namespace {

using Block = unsigned char[IdeaBlockSize];
constexpr int ChunkSize = 3 * IdeaBlockSize;  // the longest password in one go

// What a call derives from the key or the plaintext: the encryption
// schedule, the chaining value and the bytes being worked on.
struct CbcData {
    IdeaSchedule encryption;
    Block chain;
    Block work;
    unsigned char chunk[ChunkSize];
};
using CbcState = Wiped<CbcData>;

// Copies up to size bytes of input, completing the rest with zeros, so that
// no input byte beyond the given length is read. Whole blocks, the common
// case, are copied with a size the compiler knows.
template <int size>
int LoadBytes(unsigned char* into, const unsigned char* input, int remaining)
{
    if (remaining >= size) {
        std::memcpy(into, input, size);
        return size;
    }
    std::memset(into, 0, size);
    std::memcpy(into, input, static_cast<size_t>(remaining));
    return remaining;
}

int LoadBlock(Block block, const unsigned char* input, int remaining)
{
    return LoadBytes<IdeaBlockSize>(block, input, remaining);
}

int LoadChunk(unsigned char* chunk, const unsigned char* input, int remaining)
{
    return LoadBytes<ChunkSize>(chunk, input, remaining);
}

void XorBlock(Block into, const unsigned char* other)
{
    for (int i = 0; i < IdeaBlockSize; ++i)
        into[i] ^= other[i];
}

void EncryptCbc(CbcState& state, const unsigned char* input, int length, unsigned char* output)
{
    for (int at = 0; at < length; at += IdeaBlockSize) {
        LoadBlock(state.work, input + at, length - at);
        XorBlock(state.work, state.chain);
        CryptIdeaBlock(state.encryption, state.work, state.chain);
        std::memcpy(output + at, state.chain, IdeaBlockSize);
    }
}

// Deciphering needs no chaining value of its own results, so the blocks go
// through the cipher together, a chunk at a time. A trailing partial block
// (only texts that no encryptor produced give one) is completed with zero
// bytes, deciphered as a whole block chained to the preceding input block
// (the IV when it is the first), and only as many leading bytes of the
// result are kept as the partial block had.
void DecryptCbc(CbcState& state, const unsigned char* input, int length, unsigned char* output)
{
    Wiped<IdeaSchedule> decryption;
    InvertIdeaSchedule(state.encryption, decryption);
    for (int at = 0; at < length; at += ChunkSize) {
        const int taken = LoadChunk(state.chunk, input + at, length - at);
        const int blocks = (taken + IdeaBlockSize - 1) / IdeaBlockSize;
        CryptIdeaBlocks(decryption, state.chunk, state.chunk, blocks);
        XorBlock(state.chunk, state.chain);
        for (int b = 1; b < blocks; ++b)
            XorBlock(state.chunk + IdeaBlockSize * b, input + at + IdeaBlockSize * (b - 1));
        std::memcpy(output + at, state.chunk, static_cast<size_t>(taken));
        // Only a whole chunk is followed by more input; a partial block is
        // never read past its length.
        if (taken == ChunkSize)
            std::memcpy(state.chain, input + at + ChunkSize - IdeaBlockSize, IdeaBlockSize);
    }
}

}  // namespace

int IdeaCbcCrypt(const unsigned char* keyBuffer, int keyLength, unsigned char mode,
                 const unsigned char* input, int length, unsigned char* output)
{
    if (keyLength != IdeaKeyLength || (mode != ModeEncrypt && mode != ModeDecrypt))
        return -1;
    CbcState state;
    ExpandIdeaKey(keyBuffer, state.encryption);
    std::memcpy(state.chain, keyBuffer, IdeaBlockSize);
    if (mode == ModeEncrypt)
        EncryptCbc(state, input, length, output);
    else
        DecryptCbc(state, input, length, output);
    return 0;
}

}  // namespace zeltcrypt
