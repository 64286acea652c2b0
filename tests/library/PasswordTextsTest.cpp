// Both exports against frozen texts made by an independent implementation
// (libgcrypt's IDEA-CBC and a separate Base64 codec), lenient texts included.
// Stored texts must decrypt the same forever and on every platform; this is
// the proof that needs no oracle library on the machine.
#include "zeltcrypt/zeltcrypt.h"

#include "Support.h"

#include <gtest/gtest.h>

using namespace testing_support;

TEST(PasswordTexts, BothExportsGiveTheFrozenAnswers)
{
    const auto rows = ReadVectors("password_texts.tsv");
    int encrypted = 0, decrypted = 0;
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 4u);
        const std::string key = StringOfHex(row[1]);
        char out[ZELTCRYPT_OUT_SIZE];
        if (row[0] == "E") {
            const std::string password = StringOfHex(row[2]);
            ASSERT_EQ(EncryptPassword(key.c_str(), password.c_str(), out, sizeof out), ZELTCRYPT_OK);
            EXPECT_EQ(out, row[3]) << "key " << row[1] << " password " << row[2];
            ++encrypted;
        } else {
            const std::string text = StringOfHex(row[2]);
            ASSERT_EQ(DecryptPassword(key.c_str(), text.c_str(), out, sizeof out), ZELTCRYPT_OK);
            EXPECT_EQ(ToHex(BytesOf(out)), row[3]) << "key " << row[1] << " text " << text;
            ++decrypted;
        }
    }
    EXPECT_EQ(encrypted, 1200);
    EXPECT_EQ(decrypted, 800);
}

// The whole of out, not only up to its first zero: the password's bytes,
// then zeros to outSize, for an out just long enough, the usual size, and
// a larger one, each filled with CallFill before the call.
TEST(PasswordTexts, DecryptionFillsTheWholeOfOutAtEverySize)
{
    for (const auto& row : ReadVectors("password_texts.tsv")) {
        if (row[0] != "D")
            continue;
        const std::string key = StringOfHex(row[1]), text = StringOfHex(row[2]);
        const std::string password = StringOfHex(row[3]);
        const int least = static_cast<int>(3 * text.size() / 4);
        for (const int outSize : {least > 0 ? least : 1, ZELTCRYPT_OUT_SIZE - 1, ZELTCRYPT_OUT_SIZE, 40, 100}) {
            if (outSize < least)
                continue;
            std::string expected = password.substr(0, static_cast<size_t>(outSize));
            expected.resize(static_cast<size_t>(outSize), '\0');
            const CallResult r = CallExport(DecryptPassword, key.c_str(), text.c_str(), outSize);
            ASSERT_EQ(r.code, ZELTCRYPT_OK);
            EXPECT_EQ(ToHex(BytesOf(r.out)), ToHex(BytesOf(expected))) << "key " << row[1] << " text " << text
                                                                     << " out of " << outSize;
        }
    }
}
