// The block cipher against Crypto++ and libgcrypt on random keys and blocks,
// weighted towards the edges of the multiplication and the inversion: words
// of 0 (which stands for 65536), 1 and 0xFFFF. ZELTCRYPT_CASES sets the
// number of cases; ZELTCRYPT_SEED replays a run.
#include "zeltcrypt/Idea.h"

#include "Oracles.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// Eight 16-bit words, each an edge value half of the time.
Bytes EdgyWords(std::mt19937_64& engine, int words)
{
    static const uint16_t edges[] = {0, 1, 0xFFFF, 0x8000, 2};
    std::uniform_int_distribution<int> coin(0, 1), edge(0, 4), word(0, 0xFFFF);
    Bytes bytes;
    for (int i = 0; i < words; ++i) {
        const int value = coin(engine) ? edges[edge(engine)] : word(engine);
        bytes.push_back(static_cast<unsigned char>(value >> 8));
        bytes.push_back(static_cast<unsigned char>(value));
    }
    return bytes;
}

}  // namespace

TEST(IdeaOracle, BothSchedulesAgreeWithCryptoppAndLibgcrypt)
{
    auto engine = SeededEngine();
    const Bytes zeroIv(8, 0);
    for (int round = 0; round < CaseCount(); ++round) {
        const Bytes key = EdgyWords(engine, 8), block = EdgyWords(engine, 4);
        zeltcrypt::IdeaSchedule encryption, decryption;
        zeltcrypt::ExpandIdeaKey(key.data(), encryption);
        zeltcrypt::InvertIdeaSchedule(encryption, decryption);
        Bytes enciphered(8), deciphered(8);
        zeltcrypt::CryptIdeaBlock(encryption, block.data(), enciphered.data());
        zeltcrypt::CryptIdeaBlock(decryption, block.data(), deciphered.data());
        ASSERT_EQ(ToHex(enciphered), ToHex(CryptoppIdeaBlock(key, true, block)))
            << "key " << ToHex(key) << " block " << ToHex(block);
        ASSERT_EQ(ToHex(deciphered), ToHex(CryptoppIdeaBlock(key, false, block)))
            << "key " << ToHex(key) << " block " << ToHex(block);
        ASSERT_EQ(ToHex(enciphered), ToHex(GcryptIdeaCbc(key, zeroIv, true, block)))
            << "key " << ToHex(key) << " block " << ToHex(block);
        ASSERT_EQ(ToHex(deciphered), ToHex(GcryptIdeaCbc(key, zeroIv, false, block)))
            << "key " << ToHex(key) << " block " << ToHex(block);
    }
}
