// The known-answer files themselves, recomputed with the oracle libraries:
// their provenance is checked here rather than taken on trust, so that the
// tests which rest on them where no oracle exists (Windows without
// Crypto++, aarch64, s390x) rest on proven answers.
#include "Oracles.h"
#include "Reference.h"

#include <gtest/gtest.h>

using namespace testing_support;

TEST(VectorFiles, BlockAnswersAreThoseOfBothOracles)
{
    for (const auto& row : ReadVectors("idea_ecb.tsv")) {
        const Bytes key = FromHex(row[0]), plain = FromHex(row[1]), cipher = FromHex(row[2]);
        EXPECT_EQ(CryptoppIdeaBlock(key, true, plain), cipher) << row[0];
        EXPECT_EQ(GcryptIdeaCbc(key, Bytes(8, 0), true, plain), cipher) << row[0];
    }
    for (const auto& row : ReadVectors("idea_cbc.tsv")) {
        const Bytes key = FromHex(row[0]), iv = FromHex(row[1]);
        const Bytes plain = FromHex(row[2]), cipher = FromHex(row[3]);
        EXPECT_EQ(GcryptIdeaCbc(key, iv, true, plain), cipher) << row[0];
        // CBC by hand over Crypto++'s block function.
        Bytes chain = iv, byHand;
        for (size_t at = 0; at < plain.size(); at += 8) {
            for (size_t i = 0; i < 8; ++i)
                chain[i] ^= plain[at + i];
            chain = CryptoppIdeaBlock(key, true, chain);
            byHand.insert(byHand.end(), chain.begin(), chain.end());
        }
        EXPECT_EQ(byHand, cipher) << row[0];
    }
}

TEST(VectorFiles, PasswordTextsAreThoseOfLibgcryptAndTheReferenceCodec)
{
    for (const auto& row : ReadVectors("password_texts.tsv")) {
        const std::string key = StringOfHex(row[1]);
        if (row[0] == "E") {
            EXPECT_EQ(ExpectedText(key, StringOfHex(row[2])), row[3]) << row[1];
            continue;
        }
        const Bytes decoded = ReferenceLenientDecode(StringOfHex(row[2]));
        ASSERT_EQ(decoded.size() % 8, 0u) << row[2];
        const Bytes ideaKey = IdeaKeyOf(key);
        const Bytes plain =
            GcryptIdeaCbc(ideaKey, Bytes(ideaKey.begin(), ideaKey.begin() + 8), false, decoded);
        EXPECT_EQ(ToHex(BytesOf(reference::Trimmed(std::string(plain.begin(), plain.end())))), row[3])
            << row[2];
    }
}
