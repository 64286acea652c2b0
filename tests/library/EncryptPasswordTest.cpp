// EncryptPassword through its C interface: results, result codes and the
// output convention.
#include "zeltcrypt/zeltcrypt.h"

#include "zeltcrypt/Boundary.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace testing_support;

// The numbers are the contract: hosts compare with them.
static_assert(ZELTCRYPT_OK == 0 && ZELTCRYPT_BAD_ARGUMENT == 1 && ZELTCRYPT_KEY_TOO_LONG == 2 &&
                  ZELTCRYPT_INPUT_TOO_LONG == 3 && ZELTCRYPT_OUT_TOO_SMALL == 4 &&
                  ZELTCRYPT_FAILED == 5,
              "result codes");
static_assert(ZELTCRYPT_KEY_TEXT_MAX == 32 && ZELTCRYPT_PASSWORD_MAX == 24 &&
                  ZELTCRYPT_TEXT_MAX == 32 && ZELTCRYPT_OUT_SIZE == 33,
              "limits");

namespace {

const std::string Key32(ZELTCRYPT_KEY_TEXT_MAX, 'k'), Key33(ZELTCRYPT_KEY_TEXT_MAX + 1, 'k');
constexpr char Fill = CallFill;

CallResult Encrypt(const char* key, const char* password, int outSize)
{
    return CallExport(EncryptPassword, key, password, outSize);
}

}  // namespace

TEST(EncryptPassword, ChecksArgumentsInTheOrderOfTheirCodes)
{
    char out[ZELTCRYPT_OUT_SIZE];
    const std::string pw25(ZELTCRYPT_PASSWORD_MAX + 1, 'p');
    struct Case { const char* key; const char* password; char* out; int outSize; int code; } cases[] = {
        {nullptr, "pw", out, ZELTCRYPT_OUT_SIZE, ZELTCRYPT_BAD_ARGUMENT},
        {"key", nullptr, out, ZELTCRYPT_OUT_SIZE, ZELTCRYPT_BAD_ARGUMENT},
        {"key", "pw", nullptr, ZELTCRYPT_OUT_SIZE, ZELTCRYPT_BAD_ARGUMENT},
        {"key", "pw", out, 0, ZELTCRYPT_BAD_ARGUMENT},
        {"key", "pw", out, -1, ZELTCRYPT_BAD_ARGUMENT},
        {Key33.c_str(), "pw", nullptr, ZELTCRYPT_OUT_SIZE, ZELTCRYPT_BAD_ARGUMENT},        // null wins over the long key
        {Key33.c_str(), "pw", out, ZELTCRYPT_OUT_SIZE, ZELTCRYPT_KEY_TOO_LONG},
        {Key33.c_str(), pw25.c_str(), out, 1, ZELTCRYPT_KEY_TOO_LONG},     // long key wins over long password
        {Key32.c_str(), pw25.c_str(), out, 1, ZELTCRYPT_INPUT_TOO_LONG},     // 32 characters are accepted
        {"key", pw25.c_str(), out, 1, ZELTCRYPT_INPUT_TOO_LONG},             // long password wins over small out
        {"key", "pw", out, 11, ZELTCRYPT_OUT_TOO_SMALL},
        {"key", "pw", out, 12, ZELTCRYPT_OK},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncryptPassword(c.key, c.password, c.out, c.outSize), c.code)
            << (c.key ? std::strlen(c.key) : 0) << " " << (c.password ? std::strlen(c.password) : 0)
            << " " << c.outSize;
}

TEST(EncryptPassword, WritesExactlyOutSizeBytesAsStrncpyWould)
{
    constexpr int Ok = ZELTCRYPT_OK, Small = ZELTCRYPT_OUT_TOO_SMALL;
    struct Case { size_t length; int outSize; int code; } cases[] = {
        {1, 11, Small}, {1, 12, Ok}, {1, 13, Ok}, {8, 11, Small}, {8, 12, Ok},
        {9, 23, Small}, {9, 24, Ok}, {16, 24, Ok}, {17, 31, Small}, {17, 32, Ok},
        {24, 31, Small}, {24, 32, Ok}, {24, 40, Ok}, {0, 1, Ok}, {0, 7, Ok},
    };
    for (const auto& c : cases) {
        const std::string password(c.length, 'w');
        const CallResult r = Encrypt("output key", password.c_str(), c.outSize);
        ASSERT_EQ(r.code, c.code) << c.length << " " << c.outSize;
        if (c.code != ZELTCRYPT_OK) {
            EXPECT_EQ(r.out, std::string(c.outSize, Fill));
            continue;
        }
        std::string expected = EncryptedText("output key", password);
        expected.resize(c.outSize, '\0');
        EXPECT_EQ(r.out, expected) << c.length << " " << c.outSize;
    }
}

TEST(EncryptPassword, TextLengthAndPaddingFollowThePasswordLength)
{
    struct Case { size_t length; size_t textLength; size_t pads; } cases[] = {
        {0, 0, 0}, {1, 12, 1}, {8, 12, 1}, {9, 24, 2}, {16, 24, 2}, {17, 32, 0}, {24, 32, 0}};
    for (const auto& c : cases) {
        const std::string text = EncryptedText("lengths", std::string(c.length, 'x'));
        EXPECT_EQ(text.size(), c.textLength);
        EXPECT_EQ(std::count(text.begin(), text.end(), '='), static_cast<long>(c.pads));
    }
    // The header's macro gives the same lengths, for every password length.
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<size_t>(ZELTCRYPT_TEXT_LENGTH(c.length)), c.textLength) << c.length;
    for (size_t n = 0; n <= ZELTCRYPT_PASSWORD_MAX; ++n)
        EXPECT_EQ(EncryptedText("lengths", std::string(n, 'x')).size(), static_cast<size_t>(ZELTCRYPT_TEXT_LENGTH(n)))
            << n;
}

TEST(EncryptPassword, LeavesOutUntouchedOnEveryFailureCode)
{
    const std::string pw25(ZELTCRYPT_PASSWORD_MAX + 1, 'p');
    EXPECT_EQ(Encrypt(Key33.c_str(), "pw", 33).out, std::string(ZELTCRYPT_OUT_SIZE, Fill));
    EXPECT_EQ(Encrypt("key", pw25.c_str(), ZELTCRYPT_OUT_SIZE).out, std::string(ZELTCRYPT_OUT_SIZE, Fill));
    EXPECT_EQ(Encrypt("key", "pw", 11).out, std::string(11, Fill));
}

TEST(EncryptPassword, KeyTextAndPasswordEquivalences)
{
    // Only the first 16 key characters count.
    EXPECT_EQ(EncryptedText("0123456789abcdefXYZ", "secret"), EncryptedText("0123456789abcdef-other-tail", "secret"));
    EXPECT_NE(EncryptedText("0123456789abcdeX", "secret"), EncryptedText("0123456789abcdef", "secret"));
    // Trailing spaces within the same padded length vanish into the padding.
    EXPECT_EQ(EncryptedText("k", "abc"), EncryptedText("k", "abc  "));
    EXPECT_EQ(EncryptedText("k", "abc"), EncryptedText("k", "abc     "));
    EXPECT_NE(EncryptedText("k", "abc"), EncryptedText("k", "abc      "));  // nine characters: next block
    // The key text's own trailing spaces are part of it.
    EXPECT_NE(EncryptedText("k", "abc"), EncryptedText("k ", "abc"));
}

// The word-at-a-time measure of the texts (what Windows builds use) is
// strnlen, at every alignment of the text, for every length and bound;
// the bytes are the ones whose bits the zero test is most easily misled
// by (0x01, 0x80, 0xFF), zeros lie before the text in its first word, and
// past the end of the text the buffer goes on.
TEST(EncryptPassword, TextsAreMeasuredByWordsAsStrnlenMeasures)
{
    alignas(8) char buffer[64];
    const char fills[] = {'\x01', '\x80', '\xff', 'k'};
    for (size_t offset = 0; offset < 8; ++offset)
        for (size_t length = 0; length <= 40; ++length)
            for (const char fill : fills) {
                std::memset(buffer, fill, sizeof buffer);
                std::memset(buffer, 0, offset);
                char* const text = buffer + offset;
                text[length] = '\0';
                for (size_t max = 0; max <= 41; ++max)
                    ASSERT_EQ(zeltcrypt::MeasureByWords(text, max), strnlen(text, max))
                        << "offset " << offset << ", length " << length << ", max " << max;
            }
}
