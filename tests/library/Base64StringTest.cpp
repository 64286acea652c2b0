// The Base64 string codec: the standard alphabet, RFC 4648's vectors, the
// fixed rules for malformed text that stored texts rely on, and round trips.
#include "zeltcrypt/Base64String.h"

#include "Reference.h"
#include "Support.h"

#include <gtest/gtest.h>

using namespace testing_support;
using zeltcrypt::Base64Decode;
using zeltcrypt::Base64Encode;

namespace {

std::string Hex(const std::string& bytes)
{
    return ToHex(BytesOf(bytes));
}

}  // namespace

// Constant-initialised, it holds the 64 characters before any code of
// the library has run, as a call from a host's early or late code needs.
TEST(Base64String, AlphabetIsTheStandardOneFromTheStart)
{
    static_assert(zeltcrypt::Base64Alphabet.size() == 64, "known when compiled");
    EXPECT_EQ(zeltcrypt::Base64Alphabet, reference::Alphabet);
}

TEST(Base64String, EncodesRfc4648Vectors)
{
    for (const auto& row : ReadVectors("base64_rfc4648.tsv")) {
        EXPECT_EQ(Base64Encode(row[0]), row[1]);
        EXPECT_EQ(Base64Decode(row[1]), row[0]);
    }
}

TEST(Base64String, EncodesZeroAndHighBytes)
{
    using namespace std::string_literals;
    struct Case { std::string bytes, text; } cases[] = {
        {"\0\0\0"s, "AAAA"},
        {"a\0b"s, "YQBi"},
        {"\xff"s, "/w=="},
        {"\xff\xfe"s, "//4="},
        {"\x80\x00\x7f\x01"s, "gAB/AQ=="},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Base64Encode(c.bytes), c.text) << Hex(c.bytes);
}

TEST(Base64String, EncodedLengthsOfCipherBytes)
{
    struct Case { size_t bytes, length; const char* ending; } cases[] = {
        {0, 0, ""}, {8, 12, "="}, {16, 24, "=="}, {24, 32, ""}};
    for (const auto& c : cases) {
        const std::string text = Base64Encode(std::string(c.bytes, 'z'));
        EXPECT_EQ(text.size(), c.length);
        EXPECT_EQ(text.size() - text.find_last_not_of('='), std::string(c.ending).size() + 1);
    }
}

TEST(Base64String, DecodesMalformedTextByTheFixedRules)
{
    struct Case { std::string text, hex; } cases[] = {
        {"", ""},
        {"A", "03"},                 // missing second character counts as 255
        {"QQ", "41"},                // unpadded final group of two
        {"QUI", "4142"},             // unpadded final group of three
        {"AB==", "00"},
        {"AB==QUJD", "00"},          // "=" in third place ends the decoding
        {"ABC=QUJD", "0010"},        // "=" in fourth place ends it too
        {"====", "ff"},
        {"A===", "03"},
        {"QUJD=", "414243ff"},       // "=" in first place is just a 255
        {"=QUJ", "fd0509"},
        {"----", "ffffff"},
        {"____", "ffffff"},
        {"QU JD", "414fc90f"},      // a space takes its place; the rest shift
        {"QUJD\nQUJD", "414243fd05090f"},
        {std::string("Q\xc3", 2), "43"},  // bytes above 127 are 255 too
        {std::string("QU\0D", 4), "414fc3"},
        {"QUJDAB==", "41424300"},    // whole groups first, then the rules
        {"QUJDQU-D", "414243414fc3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Hex(Base64Decode(c.text)), c.hex) << "text: " << c.text;
}

TEST(Base64String, DecodeInvertsEncodeForShortByteStrings)
{
    auto engine = SeededEngine();
    std::uniform_int_distribution<int> byte(0, 255);
    for (size_t length = 0; length <= 24; ++length)
        for (int round = 0; round < 50; ++round) {
            std::string bytes;
            for (size_t i = 0; i < length; ++i)
                bytes += static_cast<char>(byte(engine));
            const std::string text = Base64Encode(bytes);
            EXPECT_EQ(text, ReferenceBase64(BytesOf(bytes)));
            EXPECT_EQ(Hex(Base64Decode(text)), Hex(bytes));
        }
}

TEST(Base64String, DecodedLengthNeverExceedsThreeQuartersRoundedUp)
{
    auto engine = SeededEngine();
    for (size_t length = 0; length <= 32; ++length) {
        const std::string decoded = Base64Decode(RandomText(engine, length));
        EXPECT_LE(decoded.size(), (3 * length + 3) / 4);
        EXPECT_LE(decoded.size(), 24u);
    }
}
