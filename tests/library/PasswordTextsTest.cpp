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
