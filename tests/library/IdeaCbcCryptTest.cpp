// The cipher step, IDEA-CBC over the key buffer: the known answers in both
// modes, its refusals, CBC's chaining and partial blocks.
#include "zeltcrypt/IdeaCbcCrypt.h"

#include "Support.h"

#include <gtest/gtest.h>

using namespace testing_support;
using zeltcrypt::IdeaCbcCrypt;
using zeltcrypt::ModeDecrypt;
using zeltcrypt::ModeEncrypt;

namespace {

// Returns as many bytes as went in. For a partial last block in encrypt mode this drops the end of
// the enciphered block, so a test that needs the whole block has to call IdeaCbcCrypt itself.
Bytes Crypt(const Bytes& keyBuffer, unsigned char mode, const Bytes& input)
{
    // Rounded up to whole blocks plus a spare one, since a partial block may be written out whole:
    // 5 bytes of input get (5 + 7) / 8 * 8 + 8 = 16.
    Bytes output((input.size() + 7) / 8 * 8 + 8, 0xEE);
    EXPECT_EQ(IdeaCbcCrypt(keyBuffer.data(), 16, mode, input.data(),
                           static_cast<int>(input.size()), output.data()),
              0);
    output.resize(input.size());
    return output;
}

// Our IV is the first half of the key. A vector with its own IV becomes one of
// ours by XORing the first plaintext block with (IV xor key[0..7]): the
// first cipher block then sees P1 xor IV, as the vector does.
Bytes RebaseFirstBlock(Bytes plain, const Bytes& key, const Bytes& iv)
{
    // The cipher XORs key[0..7] in again, which cancels it here and leaves P1 xor IV. Later blocks
    // chain to cipher blocks, which are the vector's own, so they need no change. All three
    // arguments must hold at least 8 bytes.
    for (int i = 0; i < 8; ++i)
        plain[i] ^= iv[i] ^ key[i];
    return plain;
}

}  // namespace

TEST(IdeaCbcCrypt, MatchesSingleBlockKnownAnswersInBothModes)
{
    const auto rows = ReadVectors("idea_ecb.tsv");
    // Without this a missing or cut-off vector file could let the loop pass with little or nothing
    // checked.
    ASSERT_GT(rows.size(), 1000u);
    for (const auto& row : rows) {
        const Bytes key = FromHex(row[0]), plain = FromHex(row[1]), cipher = FromHex(row[2]);
        const Bytes keyBuffer = KeyBufferOf(key);
        // A single-block vector has no chaining, which is the same as CBC with an IV of zeros.
        const Bytes rebased = RebaseFirstBlock(plain, key, Bytes(8, 0));
        EXPECT_EQ(ToHex(Crypt(keyBuffer, ModeEncrypt, rebased)), ToHex(cipher)) << row[0];
        // Decryption ends with the XOR of the key's first half, so it gives the rebased block and
        // not the vector's plaintext.
        EXPECT_EQ(ToHex(Crypt(keyBuffer, ModeDecrypt, cipher)), ToHex(rebased)) << row[0];
    }
}

TEST(IdeaCbcCrypt, MatchesCbcKnownAnswersInBothModes)
{
    const auto rows = ReadVectors("idea_cbc.tsv");
    ASSERT_FALSE(rows.empty());
    for (const auto& row : rows) {
        const Bytes key = FromHex(row[0]), iv = FromHex(row[1]);
        // The cipher text stays as the vector has it; only the plaintext side is rebased, and both
        // modes are held to that pair.
        const Bytes plain = RebaseFirstBlock(FromHex(row[2]), key, iv), cipher = FromHex(row[3]);
        const Bytes keyBuffer = KeyBufferOf(key);
        EXPECT_EQ(ToHex(Crypt(keyBuffer, ModeEncrypt, plain)), ToHex(cipher)) << row[0];
        EXPECT_EQ(ToHex(Crypt(keyBuffer, ModeDecrypt, cipher)), ToHex(plain)) << row[0];
    }
}

TEST(IdeaCbcCrypt, RefusesBadKeyLengthOrModeWithoutWriting)
{
    const Bytes keyBuffer = KeyBufferOf(BytesOf("refusal key"));
    const Bytes input(16, 'x');
    // Each row spoils one argument and leaves the other valid, so neither refusal can hide behind
    // the other.
    struct Case { int keyLength; unsigned char mode; } cases[] = {
        {15, ModeEncrypt}, {17, ModeEncrypt}, {0, ModeDecrypt}, {16, 2}, {16, 255}};
    for (const auto& c : cases) {
        // One block longer than the input, so that a write past the 16 bytes would show as well.
        Bytes output(24, 0xAB);
        EXPECT_EQ(IdeaCbcCrypt(keyBuffer.data(), c.keyLength, c.mode, input.data(), 16,
                               output.data()),
                  -1);
        EXPECT_EQ(output, Bytes(24, 0xAB));
    }
}

TEST(IdeaCbcCrypt, ChangedBlockPropagatesAsCbcDoes)
{
    const Bytes keyBuffer = KeyBufferOf(BytesOf("propagation key!"));
    const Bytes base(24, 'p');
    const Bytes encrypted = Crypt(keyBuffer, ModeEncrypt, base), decrypted = Crypt(keyBuffer, ModeDecrypt, base);
    for (int changed = 0; changed < 3; ++changed) {
        Bytes altered = base;
        // Flips one bit in the fourth byte of the block; for changed = 1 that is byte 11, and 'p'
        // becomes 'q'.
        altered[changed * 8 + 3] ^= 1;
        const Bytes e = Crypt(keyBuffer, ModeEncrypt, altered), d = Crypt(keyBuffer, ModeDecrypt, altered);
        for (int block = 0; block < 3; ++block) {
            const auto same = [block](const Bytes& x, const Bytes& y) {
                return std::equal(x.begin() + block * 8, x.begin() + block * 8 + 8, y.begin() + block * 8);
            };
            // Each cipher block feeds the next, so the change runs on to the end: with changed = 1
            // only block 0 stays the same.
            EXPECT_EQ(same(e, encrypted), block < changed) << changed << "/" << block;
            // A plain block depends on its own cipher block and the one before, so the damage
            // stops after two: with changed = 0 blocks 0 and 1 differ and block 2 is as before.
            EXPECT_EQ(same(d, decrypted), block != changed && block != changed + 1)
                << changed << "/" << block;
        }
    }
}

TEST(IdeaCbcCrypt, KeyBufferIsReadOnlyAndCallsAreRepeatable)
{
    const Bytes keyBuffer = KeyBufferOf(BytesOf("0123456789abcdefTAIL-NOT-USED"));
    const Bytes copy = keyBuffer;
    const Bytes input(16, 'q');
    // Equal results from two calls in a row show that no chaining value is carried over from one
    // call to the next.
    EXPECT_EQ(Crypt(keyBuffer, ModeEncrypt, input), Crypt(keyBuffer, ModeEncrypt, input));
    Crypt(keyBuffer, ModeDecrypt, input);
    EXPECT_EQ(keyBuffer, copy);
    // Only bytes 0-15 are key material.
    EXPECT_EQ(Crypt(keyBuffer, ModeEncrypt, input), Crypt(KeyBufferOf(BytesOf("0123456789abcdef")), ModeEncrypt, input));
}

TEST(IdeaCbcCrypt, EmptyInputReadsAndWritesNothing)
{
    const Bytes keyBuffer = KeyBufferOf({});
    for (unsigned char mode : {ModeDecrypt, ModeEncrypt}) {
        Bytes output(8, 0xAB);
        // Length 0 counts as success, and the null input is allowed because there is nothing to
        // read from it.
        EXPECT_EQ(IdeaCbcCrypt(keyBuffer.data(), 16, mode, nullptr, 0, output.data()), 0);
        EXPECT_EQ(output, Bytes(8, 0xAB));
    }
}

TEST(IdeaCbcCrypt, PartialBlocks)
{
    const Bytes keyBuffer = KeyBufferOf(BytesOf("partial"));
    const Bytes whole = BytesOf("ABCDEFGHIJKLMNOPQRSTUVWX");
    const Bytes wholePlain = Crypt(keyBuffer, ModeDecrypt, whole);
    for (size_t length = 1; length < 24; ++length) {
        // Whole lengths have no partial block, and the completion below would add a block of zeros
        // that the input does not have.
        if (length % 8 == 0)
            continue;
        const Bytes input(whole.begin(), whole.begin() + static_cast<long>(length));
        // Decrypt: the leading whole blocks are as in the whole-block case;
        // the partial block is the zero-completed block chained to the
        // preceding input block, cut to its length.
        const Bytes plain = Crypt(keyBuffer, ModeDecrypt, input);
        // For length 13 this is 8: one whole block, then 5 bytes that are completed to 16 in all.
        // Below 8 it is 0, and the comparison of whole blocks is empty.
        const size_t full = length / 8 * 8;
        EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + static_cast<long>(full), wholePlain.begin()));
        Bytes completed = input;
        completed.resize(full + 8, 0);
        const Bytes completedPlain = Crypt(keyBuffer, ModeDecrypt, completed);
        EXPECT_TRUE(std::equal(plain.begin() + static_cast<long>(full), plain.end(),
                               completedPlain.begin() + static_cast<long>(full)));
        // Encrypt: completed with zeros and enciphered as a whole block.
        Bytes output(32, 0xEE);
        // Called directly because Crypt would cut the result to the input's length; the last block
        // is only comparable whole, 16 bytes for a length of 13.
        ASSERT_EQ(IdeaCbcCrypt(keyBuffer.data(), 16, ModeEncrypt, input.data(), static_cast<int>(length),
                               output.data()),
                  0);
        output.resize(full + 8);
        EXPECT_EQ(output, Crypt(keyBuffer, ModeEncrypt, completed));
    }
}
