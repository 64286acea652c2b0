// The password cipher's cipher step: IDEA-CBC over whole and partial
// blocks, with key and IV from the key buffer, its state in one struct;
// DecryptPassword's decryption of the decoded text, and either direction
// wiped for its other callers.
#include "zeltcrypt/IdeaCbcCrypt.h"

#include "Wipe.h"

#include <cstring>

namespace zeltcrypt {
namespace {

// Everything a call derives from the key or the data, in one struct that
// is wiped once (or burnt with the stack) however the call leaves: each
// direction adds its round keys, and decryption the inversion's working
// values.
struct CbcData {
    uint64_t chain;
    unsigned char partialIn[IdeaBlockSize];
    unsigned char partialOut[IdeaBlockSize];
};

struct CbcEncryptionData : CbcData {
    IdeaRoundKeys keys;
};

struct CbcDecryptionData : CbcData {
    IdeaDecryptionKeys keys;
    InverseTree inversion;
};

void BeginCbc(CbcData& state, const unsigned char* keyBuffer)
{
    state.chain = LoadBigEndian(keyBuffer);
}

// A trailing partial block, completed with zero bytes so that no input
// byte beyond length is read; returns its length (0 when there is none).
int LoadPartialBlock(CbcData& state, const unsigned char* input, int length)
{
    const int rest = length % IdeaBlockSize;
    if (rest > 0) {
        std::memset(state.partialIn, 0, IdeaBlockSize);
        std::memcpy(state.partialIn, input + (length - rest), static_cast<size_t>(rest));
    }
    return rest;
}

void EncryptCbc(CbcEncryptionData& state, const unsigned char* keyBuffer, const unsigned char* input, int length,
                unsigned char* output)
{
    const int whole = length / IdeaBlockSize;
    EncryptIdeaCbc(keyBuffer, state.keys, false, state.chain, input, output, whole);
    if (LoadPartialBlock(state, input, length) > 0)  // the keys are ready if a whole block went before
        EncryptIdeaCbc(keyBuffer, state.keys, whole > 0, state.chain, state.partialIn,
                       output + IdeaBlockSize * whole, 1);
}

// A trailing partial block (only texts that no encryptor produced give
// one) is deciphered as a whole block chained to the input block before it
// (the IV when it is the first), and only as many leading bytes of the
// result are kept as the partial block had.
void DecryptCbc(CbcDecryptionData& state, const unsigned char* keyBuffer, const unsigned char* input, int length,
                unsigned char* output)
{
    PrepareIdeaDecryptionKeys(keyBuffer, state.keys, state.inversion);
    const int whole = length / IdeaBlockSize;
    DecryptIdeaCbc(state.keys, state.chain, input, output, whole);
    if (const int rest = LoadPartialBlock(state, input, length)) {
        DecryptIdeaCbc(state.keys, state.chain, state.partialIn, state.partialOut, 1);
        std::memcpy(output + IdeaBlockSize * whole, state.partialOut, static_cast<size_t>(rest));
    }
}

}  // namespace

int IdeaCbcCrypt(const unsigned char* keyBuffer, int keyLength, unsigned char mode,
                 const unsigned char* input, int length, unsigned char* output)
{
    if (keyLength != IdeaKeyLength || (mode != ModeEncrypt && mode != ModeDecrypt))
        return -1;
    if (mode == ModeEncrypt) {
        Wiped<CbcEncryptionData> state;
        BeginCbc(state, keyBuffer);
        EncryptCbc(state, keyBuffer, input, length, output);
    } else {
        Wiped<CbcDecryptionData> state;
        BeginCbc(state, keyBuffer);
        DecryptCbc(state, keyBuffer, input, length, output);
    }
    return 0;
}

void DecryptIdeaCbcForTheBurn(const unsigned char* key, const unsigned char* input, int length,
                              unsigned char* output)
{
    CbcDecryptionData state;
    BeginCbc(state, key);
    DecryptCbc(state, key, input, length, output);
}

}  // namespace zeltcrypt
