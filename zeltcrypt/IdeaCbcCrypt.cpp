#include "zeltcrypt/IdeaCbcCrypt.h"

#include "Wipe.h"

#include <cstring>

namespace zeltcrypt {
namespace {

// Everything a call derives from the key or the data, in one struct that
// is wiped once however the call leaves: each direction adds its round
// keys, and decryption the inversion's working values.
struct CbcData {
    IdeaSchedule encryption;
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

// How deep below IdeaCbcCrypt's frame its callees reach: the rounds and the
// inversion, whose spilled words (subkeys, round keys, the chaining value)
// the wipe of its state does not reach. Measured: 256 bytes optimised (g++
// and clang, x86-64), twice that is room for other machines; unoptimised
// frames are far larger. The residue test holds every build of the matrix
// to it.
#if defined(__OPTIMIZE__)
constexpr size_t CalleeDepth = 512;
#else
constexpr size_t CalleeDepth = 4096;
#endif

// Overwrites the stack that the callees used, once they have returned,
// where a host that later leaks uninitialised stack (a log, a core file)
// would show it. Not inlined, so that its frame lies where theirs did.
__attribute__((noinline)) void BurnCalleeStack()
{
    unsigned char used[CalleeDepth];
    Wipe(used, sizeof used);
}

void BeginCbc(CbcData& state, const unsigned char* keyBuffer)
{
    ExpandIdeaKey(keyBuffer, state.encryption);
    state.chain = LoadIdeaBlock(keyBuffer);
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

void EncryptCbc(CbcEncryptionData& state, const unsigned char* input, int length, unsigned char* output)
{
    const int whole = length / IdeaBlockSize;
    EncryptIdeaCbc(state.encryption, state.keys, false, state.chain, input, output, whole);
    if (LoadPartialBlock(state, input, length) > 0)  // the keys are ready if a whole block went before
        EncryptIdeaCbc(state.encryption, state.keys, whole > 0, state.chain, state.partialIn,
                       output + IdeaBlockSize * whole, 1);
}

// A trailing partial block (only texts that no encryptor produced give
// one) is deciphered as a whole block chained to the input block before it
// (the IV when it is the first), and only as many leading bytes of the
// result are kept as the partial block had.
void DecryptCbc(CbcDecryptionData& state, const unsigned char* input, int length, unsigned char* output)
{
    PrepareIdeaDecryptionKeys(state.encryption, state.keys, state.inversion);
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
        EncryptCbc(state, input, length, output);
    } else {
        Wiped<CbcDecryptionData> state;
        BeginCbc(state, keyBuffer);
        DecryptCbc(state, input, length, output);
    }
    BurnCalleeStack();
    return 0;
}

}  // namespace zeltcrypt
