// The cipher step and both exports against libgcrypt's IDEA-CBC and the
// independent Base64 helpers, on many random cases. ZELTCRYPT_CASES sets the
// number of cases of each kind; ZELTCRYPT_SEED replays a run.
#include "zeltcrypt/IdeaCbcCrypt.h"
#include "zeltcrypt/zeltcrypt.h"

#include "Oracles.h"
#include "Reference.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace testing_support;

namespace {

std::string Trimmed(const Bytes& plain)
{
    return reference::Trimmed(std::string(plain.begin(), plain.end()));
}

}  // namespace

TEST(Differential, CipherStepAgreesWithLibgcrypt)
{
    auto engine = SeededEngine();
    std::uniform_int_distribution<int> byte(0, 255), blocks(0, 3);
    for (int round = 0; round < CaseCount(); ++round) {
        Bytes key(16), input(static_cast<size_t>(8 * blocks(engine)));
        for (auto& b : key)
            b = static_cast<unsigned char>(byte(engine));
        for (auto& b : input)
            b = static_cast<unsigned char>(byte(engine));
        const Bytes keyBuffer = KeyBufferOf(key), iv(key.begin(), key.begin() + 8);
        const bool encrypt = round % 2 == 0;
        Bytes output(input.size() + 8);
        ASSERT_EQ(zeltcrypt::IdeaCbcCrypt(keyBuffer.data(), 16, encrypt ? 1 : 0, input.data(),
                                          static_cast<int>(input.size()), output.data()),
                  0);
        output.resize(input.size());
        ASSERT_EQ(ToHex(output), ToHex(GcryptIdeaCbc(key, iv, encrypt, input)))
            << "key " << ToHex(key) << " input " << ToHex(input) << " encrypt " << encrypt;
    }
}

TEST(Differential, ExportsAgreeWithLibgcryptOnPasswords)
{
    auto engine = SeededEngine();
    std::uniform_int_distribution<size_t> keyLength(0, 32), passwordLength(0, 24);
    for (int round = 0; round < CaseCount(); ++round) {
        const std::string key = RandomText(engine, keyLength(engine));
        const std::string password = RandomText(engine, passwordLength(engine));
        char text[ZELTCRYPT_OUT_SIZE], back[ZELTCRYPT_OUT_SIZE];
        ASSERT_EQ(EncryptPassword(key.c_str(), password.c_str(), text, sizeof text), ZELTCRYPT_OK);
        ASSERT_EQ(text, ExpectedText(key, password))
            << "key " << ToHex(BytesOf(key)) << " password " << ToHex(BytesOf(password));
        ASSERT_EQ(DecryptPassword(key.c_str(), text, back, sizeof back), ZELTCRYPT_OK);
        ASSERT_EQ(back, Trimmed(BytesOf(password))) << "key " << ToHex(BytesOf(key));
    }
}

TEST(Differential, DecryptAgreesWithLibgcryptOnMalformedTexts)
{
    auto engine = SeededEngine();
    // Mostly alphabet characters, with the characters the decoder treats
    // specially mixed in.
    const std::string characters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/====  -_\n\x80\xff";
    std::uniform_int_distribution<size_t> pick(0, characters.size() - 1), length(1, 32);
    std::uniform_int_distribution<size_t> keyLength(0, 32);
    for (int found = 0; found < CaseCount();) {
        std::string text;
        for (size_t n = length(engine); text.size() < n;)
            text += characters[pick(engine)];
        const Bytes decoded = ReferenceLenientDecode(text);
        if (decoded.size() % 8 != 0)
            continue;
        ++found;
        const std::string key = RandomText(engine, keyLength(engine));
        const Bytes ideaKey = IdeaKeyOf(key);
        const std::string expected =
            Trimmed(GcryptIdeaCbc(ideaKey, Bytes(ideaKey.begin(), ideaKey.begin() + 8), false, decoded));
        char out[ZELTCRYPT_OUT_SIZE];
        ASSERT_EQ(DecryptPassword(key.c_str(), text.c_str(), out, sizeof out), ZELTCRYPT_OK);
        ASSERT_EQ(out, expected) << "key " << ToHex(BytesOf(key)) << " text '" << text << "'";
    }
}

// Malformed texts are decoded leniently and deciphered all the same. libgcrypt
// gives the answer on the decoded bytes; a trailing partial block is taken
// as zero-completed and cut back to its length.
TEST(Differential, NamedMalformedTextsMatchLibgcryptOnTheDecodedBytes)
{
    std::vector<std::string> texts = {
        "AAAAAAAAAA=",                 // "=" in the third place of the third group
        "----------==",                // nine bytes: not whole blocks
        "QUJDREVGR0g",                 // unpadded
        "QUJD REVGR0hJ",               // a space inside
        "QUJDREVG=R0hJSktMTU5PUA",     // "=" in a first place
        "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!",
    };
    const std::string key = "malformed key";
    Bytes keyBytes = BytesOf(key);
    keyBytes.resize(16, 0);
    const Bytes iv(keyBytes.begin(), keyBytes.begin() + 8);
    auto engine = SeededEngine();
    for (int round = 0; round < 500; ++round)
        texts.push_back(RandomText(engine, 1 + round % 32));
    for (const auto& text : texts) {
        const CallResult r = CallExport(DecryptPassword, key.c_str(), text.c_str(), ZELTCRYPT_OUT_SIZE);
        ASSERT_EQ(r.code, 0) << text;
        Bytes decoded = ReferenceLenientDecode(text);
        const size_t length = decoded.size();
        decoded.resize((length + 7) / 8 * 8, 0);
        Bytes plain = GcryptIdeaCbc(keyBytes, iv, false, decoded);
        plain.resize(length);
        const std::string expected = Trimmed(plain);
        EXPECT_EQ(std::string(r.out.c_str()), expected) << text;
    }
}
