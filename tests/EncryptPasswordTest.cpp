/*
 * Checks EncryptPassword at its limits: which result code wins when several arguments are bad,
 * what the output buffer holds afterwards, how long the text is, and which keys and passwords give
 * equal texts. Encrypt returns the code with the outSize bytes of the buffer, and Text builds on
 * it to give the bare text of a call that must succeed. The first test calls the export directly,
 * as it passes null buffers and sizes of zero or less.
 */
#include "zeltcrypt/zeltcrypt.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace testing_support;

namespace {

const std::string Key32(32, 'k'), Key33(33, 'k');
constexpr char Fill = CallFill;

CallResult Encrypt(const char* key, const char* password, int outSize)
{
    return CallExport(EncryptPassword, key, password, outSize);
}

std::string Text(const std::string& key, const std::string& password)
{
    // 33 bytes hold the longest text, 32 characters, and a zero after it; c_str() then cuts the
    // result at the first zero.
    const CallResult r = Encrypt(key.c_str(), password.c_str(), 33);
    EXPECT_EQ(r.code, 0);
    return r.out.c_str();
}

}  // namespace

TEST(EncryptPassword, ChecksArgumentsInTheOrderOfTheirCodes)
{
    char out[33];
    const std::string pw25(25, 'p');
    struct Case { const char* key; const char* password; char* out; int outSize; int code; } cases[] = {
        {nullptr, "pw", out, 33, 1},
        {"key", nullptr, out, 33, 1},
        {"key", "pw", nullptr, 33, 1},
        {"key", "pw", out, 0, 1},
        {"key", "pw", out, -1, 1},
        {Key33.c_str(), "pw", nullptr, 33, 1},        // null wins over the long key
        {Key33.c_str(), "pw", out, 33, 2},
        {Key33.c_str(), pw25.c_str(), out, 1, 2},     // long key wins over long password
        {Key32.c_str(), pw25.c_str(), out, 1, 3},     // 32 characters are accepted
        {"key", pw25.c_str(), out, 1, 3},             // long password wins over small out
        {"key", "pw", out, 11, 4},
        {"key", "pw", out, 12, 0},
    };
    // The message operands are evaluated only on a failure, and the null checks keep strlen away
    // from the null cases.
    for (const auto& c : cases)
        EXPECT_EQ(EncryptPassword(c.key, c.password, c.out, c.outSize), c.code)
            << (c.key ? std::strlen(c.key) : 0) << " " << (c.password ? std::strlen(c.password) : 0)
            << " " << c.outSize;
}

TEST(EncryptPassword, WritesExactlyOutSizeBytesAsStrncpyWould)
{
    // A size equal to the text length is enough: 8 characters give a text of 12, so 11 bytes fail
    // and 12 succeed with no terminating zero.
    struct Case { size_t length; int outSize; int code; } cases[] = {
        {1, 11, 4}, {1, 12, 0}, {1, 13, 0}, {8, 11, 4}, {8, 12, 0},
        {9, 23, 4}, {9, 24, 0}, {16, 24, 0}, {17, 31, 4}, {17, 32, 0},
        {24, 31, 4}, {24, 32, 0}, {24, 40, 0}, {0, 1, 0}, {0, 7, 0},
    };
    for (const auto& c : cases) {
        const std::string password(c.length, 'w');
        const CallResult r = Encrypt("output key", password.c_str(), c.outSize);
        ASSERT_EQ(r.code, c.code) << c.length << " " << c.outSize;
        if (c.code != 0) {
            EXPECT_EQ(r.out, std::string(c.outSize, Fill));
            continue;
        }
        std::string expected = Text("output key", password);
        // Size 13 adds one zero to a text of 12, and size 40 adds eight to a text of 32.
        expected.resize(c.outSize, '\0');
        EXPECT_EQ(r.out, expected) << c.length << " " << c.outSize;
    }
}

TEST(EncryptPassword, TextLengthAndPaddingFollowThePasswordLength)
{
    // The texts encode whole 8-byte blocks: 8 bytes leave two over after groups of three, hence
    // one pad; 16 leave one, hence two; 24 leave none.
    struct Case { size_t length; size_t textLength; size_t pads; } cases[] = {
        {0, 0, 0}, {1, 12, 1}, {8, 12, 1}, {9, 24, 2}, {16, 24, 2}, {17, 32, 0}, {24, 32, 0}};
    for (const auto& c : cases) {
        const std::string text = Text("lengths", std::string(c.length, 'x'));
        EXPECT_EQ(text.size(), c.textLength);
        EXPECT_EQ(std::count(text.begin(), text.end(), '='), static_cast<long>(c.pads));
    }
}

TEST(EncryptPassword, LeavesOutUntouchedOnEveryFailureCode)
{
    // Codes 2, 3 and 4 in turn.
    const std::string pw25(25, 'p');
    EXPECT_EQ(Encrypt(Key33.c_str(), "pw", 33).out, std::string(33, Fill));
    EXPECT_EQ(Encrypt("key", pw25.c_str(), 33).out, std::string(33, Fill));
    EXPECT_EQ(Encrypt("key", "pw", 11).out, std::string(11, Fill));
}

TEST(EncryptPassword, KeyTextAndPasswordEquivalences)
{
    // Only the first 16 key characters count.
    EXPECT_EQ(Text("0123456789abcdefXYZ", "secret"), Text("0123456789abcdef-other-tail", "secret"));
    // These keys differ in the 16th character, the last that counts.
    EXPECT_NE(Text("0123456789abcdeX", "secret"), Text("0123456789abcdef", "secret"));
    // Trailing spaces within the same padded length vanish into the padding.
    EXPECT_EQ(Text("k", "abc"), Text("k", "abc  "));
    // Five spaces fill the first block exactly, eight characters.
    EXPECT_EQ(Text("k", "abc"), Text("k", "abc     "));
    EXPECT_NE(Text("k", "abc"), Text("k", "abc      "));  // nine characters: next block
    EXPECT_EQ(Text("k", "abc"), Text("k", "abc"));
}
