// CBase64, the buffer codec: its lengths, its own lenient decoder, and its
// one block, with realloc and free wrapped to count and fail them.
#include "zeltcrypt/CBase64.h"

#include "Reference.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace testing_support;
using zeltcrypt::CBase64;

// realloc and free of the code under test go through here (-Wl,--wrap),
// so that a test can count the calls, make one fail, and see the last block
// taken given back.
extern "C" void* __real_realloc(void*, size_t);
extern "C" void __real_free(void*);
namespace {
// Shared by all tests in this program, so a test that checks a counter sets it to 0 just before
// the calls it wants counted.
int reallocCalls = 0;
bool failRealloc = false;
void* lastBlock = nullptr;  // the last block realloc gave
int lastBlockFreed = 0;
}  // namespace
// A simulated failure returns null without touching p, just as a real failed realloc leaves the
// old block allocated. Failed calls are counted too.
extern "C" void* __wrap_realloc(void* p, size_t size)
{
    ++reallocCalls;
    void* block = failRealloc ? nullptr : __real_realloc(p, size);
    // After a failure lastBlock still names the earlier block, because that one is still held.
    if (block)
        lastBlock = block;
    return block;
}
extern "C" void __wrap_free(void* p)
{
    // The null test matters because lastBlock is itself null at first and after a counted free;
    // without it, free(nullptr) would count.
    if (p && p == lastBlock) {
        ++lastBlockFreed;
        // The allocator may hand the same address out again, and a later free of it must not count
        // as a second free of this block.
        lastBlock = nullptr;
    }
    __real_free(p);
}

namespace {

// The pointer lives only as long as the string, so a temporary passed here must be used up within
// the same full expression.
const unsigned char* Data(const std::string& s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}

int Size(const std::string& s)
{
    return static_cast<int>(s.size());
}

// The buffer is exactly EncodedLength long, with no room for a terminator, since EncodeTo writes
// none. The checks here are EXPECT because ASSERT needs a function returning void.
std::string EncodeToString(const std::string& bytes)
{
    const int capacity = CBase64::EncodedLength(Size(bytes));
    std::string text(static_cast<size_t>(capacity), '?');
    EXPECT_TRUE(CBase64::EncodeTo(Data(bytes), Size(bytes), text.data(), &capacity));
    return text;
}

// Four characters give at most three bytes, so a buffer as long as the text is large enough for
// any input.
std::string DecodeToString(const std::string& text)
{
    std::string bytes(text.size(), '?');
    // If DecodeTo left this unset, -7 cast to size_t would make resize throw instead of passing
    // unnoticed.
    int length = -7;
    EXPECT_TRUE(CBase64::DecodeTo(text.data(), Size(text),
                                  reinterpret_cast<unsigned char*>(bytes.data()), &length));
    bytes.resize(static_cast<size_t>(length));
    return bytes;
}

}  // namespace

TEST(CBase64, Rfc4648VectorsThroughAllFourOperations)
{
    CBase64 codec;
    for (const auto& row : ReadVectors("base64_rfc4648.tsv")) {
        const std::string& bytes = row[0];
        const std::string& text = row[1];
        EXPECT_EQ(EncodeToString(bytes), text);
        EXPECT_EQ(DecodeToString(text), bytes);
        char* encoded;
        int encodedLength;
        ASSERT_TRUE(codec.Encode(Data(bytes), Size(bytes), &encoded, &encodedLength));
        // This must be read before the Decode below, which resizes the same block and may move or
        // overwrite the text.
        EXPECT_EQ(std::string(encoded), text);  // zero-terminated
        EXPECT_EQ(encodedLength, Size(text));
        unsigned char* decoded;
        int decodedLength;
        ASSERT_TRUE(codec.Decode(text.data(), Size(text), &decoded, &decodedLength));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(decoded), static_cast<size_t>(decodedLength)), bytes);
    }
}

TEST(CBase64, RoundTripsEveryLengthAndByteValue)
{
    auto engine = SeededEngine();
    std::uniform_int_distribution<int> byte(0, 255);
    for (int length = 0; length <= 64; ++length) {
        std::string bytes;
        // Length 64 uses fixed bytes: i * 4 + 3 runs 3, 7, 11 and so on to 255 at i = 63,
        // spreading over the whole byte range.
        for (int i = 0; i < length; ++i)
            bytes += static_cast<char>(length == 64 ? i * 4 + 3 : byte(engine));
        const std::string text = EncodeToString(bytes);
        // A round trip alone would also pass if encoder and decoder shared one mistake, so the
        // text is compared with an independent encoder.
        EXPECT_EQ(text, ReferenceBase64(BytesOf(bytes)));
        EXPECT_EQ(DecodeToString(text), bytes);
    }
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(DecodeToString(EncodeToString(all)), all);
}

TEST(CBase64, EncodeToHonoursTheCapacity)
{
    const std::string bytes = "capacity";  // 8 bytes, 12 characters
    const std::string expected = "Y2FwYWNpdHk=";
    struct Case { int capacity; bool ok; } cases[] = {{12, true}, {11, false}, {20, true}, {0, false}, {-1, false}};
    for (const auto& c : cases) {
        std::string buffer(24, '#');
        const int capacity = c.capacity;
        EXPECT_EQ(CBase64::EncodeTo(Data(bytes), Size(bytes), buffer.data(), &capacity), c.ok);
        EXPECT_EQ(capacity, c.capacity);
        // Success writes 12 characters and nothing after them, even with capacity 20, so the other
        // 12 marks stay. A refusal writes nothing at all, not even the part that would fit.
        EXPECT_EQ(buffer, c.ok ? expected + std::string(12, '#') : std::string(24, '#')) << c.capacity;
    }
    // An empty input needs no room, but a negative capacity is still too little.
    char untouched = '#';
    const int zero = 0, negative = -1;
    EXPECT_TRUE(CBase64::EncodeTo(Data(bytes), 0, &untouched, &zero));
    EXPECT_FALSE(CBase64::EncodeTo(Data(bytes), 0, &untouched, &negative));
    EXPECT_EQ(untouched, '#');
}

TEST(CBase64, RefusesNullArgumentsAndUnencodableLengths)
{
    unsigned char byte = 1;
    char text[8] = "#######";
    // The -7 and the '#' characters are marks: after the six refusals below, both must be
    // unchanged.
    int capacity = 8, length = -7;
    EXPECT_FALSE(CBase64::EncodeTo(nullptr, 1, text, &capacity));
    EXPECT_FALSE(CBase64::EncodeTo(&byte, 1, nullptr, &capacity));
    EXPECT_FALSE(CBase64::EncodeTo(&byte, 1, text, nullptr));
    EXPECT_FALSE(CBase64::DecodeTo(nullptr, 1, &byte, &length));
    EXPECT_FALSE(CBase64::DecodeTo(text, 1, nullptr, &length));
    EXPECT_FALSE(CBase64::DecodeTo(text, 1, &byte, nullptr));
    EXPECT_EQ(length, -7);
    EXPECT_STREQ(text, "#######");

    // The largest encodable length encodes to the largest multiple of 4 that
    // fits in an int; one more would wrap, so it is refused before anything
    // is read or written.
    EXPECT_EQ(CBase64::EncodedLength(CBase64::MaxEncodableLength), INT_MAX / 4 * 4);
    // With a 32-bit int the limit is 1610612733 bytes, giving 2147483644 characters. One byte more
    // starts another group and needs 2147483648, one past INT_MAX.
    EXPECT_EQ(CBase64::EncodedLength(CBase64::MaxEncodableLength + 1), -1);
    EXPECT_EQ(CBase64::EncodedLength(INT_MAX), -1);
    const int huge = INT_MAX;
    // The claimed capacity is as large as an int allows, so the refusal has to come from the input
    // length.
    EXPECT_FALSE(CBase64::EncodeTo(&byte, CBase64::MaxEncodableLength + 1, text, &huge));
    CBase64 codec;
    char* encoded;
    int encodedLength;
    reallocCalls = 0;
    EXPECT_FALSE(codec.Encode(&byte, INT_MAX, &encoded, &encodedLength));
    EXPECT_EQ(reallocCalls, 0);
    EXPECT_EQ(encoded, nullptr);
}

TEST(CBase64, EncodedLength)
{
    // Each started group of 3 bytes takes 4 characters, so 7 bytes make 3 groups and 12
    // characters. A negative length gives 0, unlike the -1 for one that is too large.
    struct Case { int n, length; } cases[] = {{0, 0}, {1, 4}, {3, 4}, {4, 8}, {6, 8}, {7, 12}, {-5, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CBase64::EncodedLength(c.n), c.length) << c.n;
}

TEST(CBase64, CharValueOverAllCodes)
{
    const std::string alphabet = reference::Alphabet;
    for (int c = -1; c <= 255; ++c) {
        // The expected value is the position in the alphabet, so 'A' gives 0 and '/' gives 63.
        // Code 0 is expected to give -1 whatever this search finds.
        const size_t at = c >= 0 ? alphabet.find(static_cast<char>(c)) : std::string::npos;
        EXPECT_EQ(CBase64::CharValue(c), at == std::string::npos || c == 0 ? -1 : static_cast<int>(at)) << c;
    }
}

TEST(CBase64, DecoderSkipsEverythingOutsideTheAlphabet)
{
    using namespace std::string_literals;
    const std::string bytes = "lenient decoding!";
    const std::string text = EncodeToString(bytes);  // "bGVuaWVudCBkZWNvZGluZyE="
    // Each variant keeps the same 23 valid characters in order: five groups of 4 and a last one of
    // 3 give 5 * 3 + 2 = 17 bytes. The s suffix keeps the zero bytes from ending the second
    // literal.
    const std::string noisy[] = {
        " bGVu aWVu\tdCBk\r\nZWNv ZGlu ZyE= ",
        "bGVu\0aWVu\0dCBkZWNvZGluZyE="s,
        "=bGVu=aWVudC==BkZWNvZGlu=ZyE",          // "=" ends nothing
        "bG\x80VuaW\xffVudCBkZWNv\xc3\xa9ZGluZyE=",
    };
    for (const auto& t : noisy)
        EXPECT_EQ(DecodeToString(t), bytes) << t;

    // Final groups of 1, 2, 3 valid characters give 0, 1, 2 bytes, whatever
    // their surplus low bits hold.
    struct Case { std::string text, bytes; } finals[] = {
        {"QUJD" "R", "ABC"}, {"QUJD" "QQ", "ABCA"}, {"QUJD" "QR", "ABCA"}, {"QUJD" "Q/", "ABCC"},
        {"QUJD" "QUI", "ABCAB"}, {"QUJD" "QUL", "ABCAB"}, {"QUJD" "QU=L", "ABCAB"},
    };
    // In "QR" the values 16 and 17 give 16 * 4 + 17 / 16 = 65, 'A', and the low four bits of 17
    // are dropped. In "Q/" the 63 adds 3 instead, giving 67, 'C'.
    for (const auto& f : finals)
        EXPECT_EQ(DecodeToString(f.text), f.bytes) << f.text;
}

TEST(CBase64, ReusedObjectReplacesItsResult)
{
    CBase64 codec;
    char* first;
    char* second;
    int length;
    const std::string a = "a much longer first input", b = "short";
    ASSERT_TRUE(codec.Encode(Data(a), Size(a), &first, &length));
    reallocCalls = 0;
    ASSERT_TRUE(codec.Encode(Data(b), Size(b), &second, &length));
    // Encode calls realloc even when the new result is shorter than the old, so the pointer in
    // first must not be used after this.
    EXPECT_EQ(reallocCalls, 1);
    EXPECT_STREQ(second, "c2hvcnQ=");
    EXPECT_EQ(length, 8);
    unsigned char* decoded;
    ASSERT_TRUE(codec.Decode("c2hvcnQ=", 8, &decoded, &length));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(decoded), static_cast<size_t>(length)), "short");
    EXPECT_EQ(reallocCalls, 2);

    char* empty;
    ASSERT_TRUE(codec.Encode(Data(b), 0, &empty, &length));
    EXPECT_EQ(length, 0);
    // An empty encoding still yields a real block holding just the terminator, so the caller can
    // read it as a string.
    EXPECT_EQ(empty[0], '\0');
    ASSERT_TRUE(codec.Decode("", 0, &decoded, &length));
    EXPECT_EQ(length, 0);
}

TEST(CBase64, ObjectRefusalsLeaveTheBlockAlone)
{
    CBase64 codec;
    char* text;
    unsigned char* data;
    int length;
    const std::string input = "keep";
    ASSERT_TRUE(codec.Encode(Data(input), 4, &text, &length));
    reallocCalls = 0;
    // The 99 shows that a refused negative length actively resets the output length to 0, instead
    // of leaving the old value.
    length = 99;
    EXPECT_FALSE(codec.Encode(Data(input), -1, &text, &length));
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_FALSE(codec.Decode("AAAA", -1, &data, &length));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_FALSE(codec.Encode(Data(input), 4, nullptr, &length));
    EXPECT_FALSE(codec.Encode(Data(input), 4, &text, nullptr));
    EXPECT_FALSE(codec.Decode("AAAA", 4, nullptr, &length));
    EXPECT_FALSE(codec.Decode("AAAA", 4, &data, nullptr));
    EXPECT_EQ(reallocCalls, 0);

    // Input inside the object's own block is refused: resizing could move it.
    char* previous;
    ASSERT_TRUE(codec.Encode(Data(input), 4, &previous, &length));
    // The input starts one character into the block, so comparing it with the block's start alone
    // would not catch it.
    EXPECT_FALSE(codec.Decode(previous + 1, 3, &data, &length));
    EXPECT_FALSE(codec.Encode(reinterpret_cast<unsigned char*>(previous), length, &text, &length));
    EXPECT_STREQ(previous, "a2VlcA==");
}

// The block is sized before the input pointer is examined, so a false result can come with
// non-null outputs. Callers must go by the return value, not by the pointer.
TEST(CBase64, NullInputAfterResizeReportsFalseWithTheNewBlock)
{
    CBase64 codec;
    char* text;
    unsigned char* data;
    int length;
    EXPECT_FALSE(codec.Encode(nullptr, 5, &text, &length));
    EXPECT_NE(text, nullptr);
    EXPECT_EQ(length, 8);
    EXPECT_EQ(text[8], '\0');
    EXPECT_FALSE(codec.Decode(nullptr, 5, &data, &length));
    EXPECT_NE(data, nullptr);
    // Nothing was decoded; 5 is the input length, not a count of decoded bytes.
    EXPECT_EQ(length, 5);
}

TEST(CBase64, FailedReallocKeepsTheOldBlockAndTheObjectUsable)
{
    CBase64 codec;
    char* text;
    unsigned char* data;
    int length;
    ASSERT_TRUE(codec.Encode(Data(std::string("old")), 3, &text, &length));
    // A failed Encode sets text to null, so the old address is kept here to check the block later.
    char* const oldBlock = text;
    // Until the flag is cleared only EXPECT is used: a failed ASSERT would return early and leave
    // realloc failing for later tests.
    failRealloc = true;
    EXPECT_FALSE(codec.Encode(Data(std::string("new one")), 7, &text, &length));
    EXPECT_EQ(text, nullptr);
    // The two operations differ on failure: Encode still reports the length it needed, 12 for 7
    // bytes, while Decode reports 0.
    EXPECT_EQ(length, 12);
    EXPECT_FALSE(codec.Decode("bmV3", 4, &data, &length));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(length, 0);
    failRealloc = false;
    EXPECT_STREQ(oldBlock, "b2xk");  // still ours, contents as they were
    ASSERT_TRUE(codec.Decode("bmV3", 4, &data, &length));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 3), "new");
}

// An object takes its block only when it first encodes or decodes, and its
// destruction, through the base too (the destructor is virtual), gives the
// block back once.
TEST(CBase64, TheBlockIsTakenOnUseAndFreedWithTheObject)
{
    reallocCalls = 0;
    {
        CBase64 unused;
    }
    EXPECT_EQ(reallocCalls, 0);
    auto* viaBase = new CBase64;
    char* text = nullptr;
    int length = 0;
    ASSERT_TRUE(viaBase->Encode(Data("used"), 4, &text, &length));
    EXPECT_EQ(reallocCalls, 1);
    // The returned text is the very start of the block from realloc, so counting frees of
    // lastBlock counts frees of this object's block.
    ASSERT_EQ(lastBlock, text);
    lastBlockFreed = 0;
    delete viaBase;
    EXPECT_EQ(lastBlockFreed, 1);
}
