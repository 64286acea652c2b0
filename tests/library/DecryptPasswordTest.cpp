// DecryptPassword through its C interface: the order of its checks, round
// trips, the trim of trailing spaces, the output convention and the
// caller's buffers.
#include "zeltcrypt/zeltcrypt.h"

#include "Support.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// One character past the longest key accepted, so it draws ZELTCRYPT_KEY_TOO_LONG once the null
// and size checks have passed.
const std::string Key33(ZELTCRYPT_KEY_TEXT_MAX + 1, 'k');
constexpr char Fill = CallFill;

// The result carries the code and all outSize bytes of the buffer, so a test can tell bytes that
// were written from bytes that still hold Fill.
CallResult Decrypt(const char* key, const char* text, int outSize)
{
    return CallExport(DecryptPassword, key, text, outSize);
}

// The 33-byte buffer leaves room for a zero after the longest password of 24 characters, so
// c_str() cuts the result where the password ends.
std::string Roundtrip(const std::string& key, const std::string& password)
{
    const CallResult r = Decrypt(key.c_str(), EncryptedText(key, password).c_str(), ZELTCRYPT_OUT_SIZE);
    EXPECT_EQ(r.code, ZELTCRYPT_OK);
    return r.out.c_str();
}

}  // namespace

TEST(DecryptPassword, ChecksArgumentsInTheOrderOfTheirCodes)
{
    char out[ZELTCRYPT_OUT_SIZE];
    // "pw" is padded to one block of 8 bytes, which makes 12 Base64 characters; 24 characters are
    // three blocks and make 32. The size asked of out follows from the text's length alone, 3 * 12
    // / 4 = 9 and 3 * 32 / 4 = 24, so 8 bytes are refused although "pw" itself would fit.
    const std::string text12 = EncryptedText("key", "pw"), text32 = EncryptedText("key", std::string(24, 'p'));
    const std::string text33(ZELTCRYPT_TEXT_MAX + 1, 'A');
    // Rows with two faults at once fix the order: a long key wins over a long text, and a long
    // text wins over a small buffer. The size limits are tested in pairs, one byte too few and
    // just enough.
    struct Case { const char* key; const char* text; char* out; int outSize; int code; } cases[] = {
        {nullptr, "AAAA", out, ZELTCRYPT_OUT_SIZE, ZELTCRYPT_BAD_ARGUMENT},
        {"key", nullptr, out, ZELTCRYPT_OUT_SIZE, ZELTCRYPT_BAD_ARGUMENT},
        {"key", "AAAA", nullptr, ZELTCRYPT_OUT_SIZE, ZELTCRYPT_BAD_ARGUMENT},
        {"key", "AAAA", out, 0, ZELTCRYPT_BAD_ARGUMENT},
        {"key", "AAAA", out, -1, ZELTCRYPT_BAD_ARGUMENT},
        {Key33.c_str(), text33.c_str(), out, ZELTCRYPT_OUT_SIZE, ZELTCRYPT_KEY_TOO_LONG},
        {"key", text33.c_str(), out, ZELTCRYPT_OUT_SIZE, ZELTCRYPT_INPUT_TOO_LONG},
        {"key", text33.c_str(), out, 1, ZELTCRYPT_INPUT_TOO_LONG},
        {"key", text12.c_str(), out, 8, ZELTCRYPT_OUT_TOO_SMALL},
        {"key", text12.c_str(), out, 9, ZELTCRYPT_OK},
        {"key", text32.c_str(), out, 23, ZELTCRYPT_OUT_TOO_SMALL},
        {"key", text32.c_str(), out, 24, ZELTCRYPT_OK},
        {"key", "AAAAA", out, 2, ZELTCRYPT_OUT_TOO_SMALL},     // 3 * 5 / 4 = 3
        {"key", "AAAAA", out, 3, ZELTCRYPT_OK},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecryptPassword(c.key, c.text, c.out, c.outSize), c.code)
            << (c.text ? c.text : "null") << " " << c.outSize;
}

TEST(DecryptPassword, EmptyText)
{
    const CallResult ok = Decrypt("key", "", 7);
    EXPECT_EQ(ok.code, ZELTCRYPT_OK);
    // On success the zeros run to the end of the buffer, not just over the first byte.
    EXPECT_EQ(ok.out, std::string(7, '\0'));
    // The first byte is cleared before the key is checked.
    const CallResult refused = Decrypt(Key33.c_str(), "", 7);
    EXPECT_EQ(refused.code, ZELTCRYPT_KEY_TOO_LONG);
    EXPECT_EQ(refused.out, std::string(1, '\0') + std::string(6, Fill));
}

TEST(DecryptPassword, LeavesOutUntouchedOnFailure)
{
    // The text must not be empty here: an empty one has the first byte of out cleared even when
    // the call is then refused.
    const std::string text = EncryptedText("key", "pw");
    EXPECT_EQ(Decrypt(Key33.c_str(), text.c_str(), ZELTCRYPT_OUT_SIZE).out, std::string(ZELTCRYPT_OUT_SIZE, Fill));
    EXPECT_EQ(Decrypt("key", std::string(ZELTCRYPT_TEXT_MAX + 1, 'A').c_str(), ZELTCRYPT_OUT_SIZE).out, std::string(ZELTCRYPT_OUT_SIZE, Fill));
    EXPECT_EQ(Decrypt("key", text.c_str(), 8).out, std::string(8, Fill));
}

TEST(DecryptPassword, RoundTripsEveryLengthUnderVariousKeys)
{
    const std::string keys[] = {"", "k", "sixteen chars!!!", std::string(32, 'K'),
                                "\xe4\xf6\xfc\xff high bytes \x80\x81"};
    // Fifteen characters; the step of 7 below shares no factor with 15, so 15 picks in a row take
    // each of them once. Length 3, for example, picks indexes 3, 10 and 2, which gives " 9c".
    const std::string alphabet = "abc XYZ 019 \xc3\xa9\xff";
    for (const auto& key : keys)
        for (size_t length = 0; length <= 24; ++length) {
            std::string password;
            for (size_t i = 0; i < length; ++i)
                password += alphabet[(i * 7 + length) % alphabet.size()];
            // Decryption drops trailing spaces, so a password ending in one could not come back
            // equal. Length 5 ends in two spaces; only the last becomes '!', which keeps the
            // length and leaves the other as an inner space.
            while (!password.empty() && password.back() == ' ')
                password.back() = '!';
            EXPECT_EQ(Roundtrip(key, password), password) << key << "|" << password;
        }
}

TEST(DecryptPassword, KeepsInnerAndLeadingSpacesAndDropsTrailingOnes)
{
    // Encryption pads with spaces, so decryption cannot tell the password's own trailing spaces
    // from padding. "eight   " fills its block exactly and gets no padding, yet loses its three
    // spaces too.
    struct Case { std::string password, back; } cases[] = {
        {" lead", " lead"}, {"in side", "in side"}, {"  both  in ", "  both  in"},
        {"trail   ", "trail"}, {"eight   ", "eight"}, {"        ", ""}, {" ", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Roundtrip("spaces", c.password), c.back) << "'" << c.password << "'";
}

TEST(DecryptPassword, OutputConventionForTightBuffers)
{
    const std::string full(24, 'F');
    const CallResult exact = Decrypt("key", EncryptedText("key", full).c_str(), 24);
    EXPECT_EQ(exact.code, ZELTCRYPT_OK);
    EXPECT_EQ(exact.out, full);  // no terminating zero
    const CallResult small = Decrypt("key", EncryptedText("key", "12345678").c_str(), 9);
    // Nine bytes is the least accepted for a 12-character text, so a password that fills its one
    // block still gets a terminating zero.
    EXPECT_EQ(small.out, std::string("12345678") + '\0');
}

// Both exports wipe their own working copies of the key text and the
// input, never the caller's: every byte of the caller's buffers, those
// after the terminating zero too, is as it was, on success and on failure.
TEST(DecryptPassword, TheCallersBuffersAreNeverWritten)
{
    const std::string text = EncryptedText("constant key", "constant");
    // Each pair goes to both exports, so the input serves once as a password and once as a text.
    // The 33-character key and the 33-character input are refused by both.
    const struct { std::string key, input; } cases[] = {
        {"constant key", text}, {"constant key", "constant"}, {std::string(33, 'k'), text},
        {"constant key", std::string(33, 'A')}, {"", ""},
    };
    for (const auto& c : cases)
        for (ExportFn fn : {EncryptPassword, DecryptPassword}) {
            // The text after the zero lies outside what the exports should measure; a write that
            // ran past the terminator would show there.
            const std::string key = c.key + '\0' + "after the key", input = c.input + '\0' + "after the input";
            std::string keyBuffer = key, inputBuffer = input;
            CallExport(fn, keyBuffer.data(), inputBuffer.data(), ZELTCRYPT_OUT_SIZE);
            EXPECT_EQ(keyBuffer, key) << c.key;
            EXPECT_EQ(inputBuffer, input) << c.input;
        }
}

TEST(DecryptPassword, WrongKeyGivesSuccessAndOtherBytes)
{
    // ZELTCRYPT_OK says only that the arguments were accepted and the text deciphered. Nothing in
    // the result tells the caller that the key was another one.
    const CallResult r = Decrypt("wrong key", EncryptedText("right key", "the password").c_str(), ZELTCRYPT_OUT_SIZE);
    EXPECT_EQ(r.code, ZELTCRYPT_OK);
    EXPECT_NE(std::string(r.out.c_str()), "the password");
}
