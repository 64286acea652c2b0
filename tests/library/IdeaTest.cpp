// The block cipher against its known answers, and its arithmetic against
// plain arithmetic.
#include "zeltcrypt/Idea.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

using namespace testing_support;
using zeltcrypt::IdeaSchedule;
using zeltcrypt::MultiplyMod65537;

namespace {

struct Schedules {
    Bytes key;
    IdeaSchedule encryption, decryption;
    explicit Schedules(const Bytes& key) : key(key)
    {
        zeltcrypt::ExpandIdeaKey(key.data(), encryption);
        zeltcrypt::InvertIdeaSchedule(encryption, decryption);
    }
};

// The round keys that CBC decryption makes straight from the key are those
// of the decryption schedule (the factors' own form is checked with the
// products below).
bool DirectKeysAreTheSchedules(const Schedules& s)
{
    zeltcrypt::IdeaRoundKeys fromSchedule{};
    zeltcrypt::IdeaDecryptionKeys direct{};
    zeltcrypt::InverseTree tree{};
    zeltcrypt::PrepareIdeaRoundKeys(s.decryption, fromSchedule);
    zeltcrypt::PrepareIdeaDecryptionKeys(s.key.data(), direct, tree);
    bool same = std::memcmp(fromSchedule.addend, direct.addend, sizeof direct.addend) == 0;
    for (int i = 0; i < 4 * zeltcrypt::IdeaRounds + 2; ++i)
        same = same && fromSchedule.factor[i].scaled == direct.factor[i].scaled;
    return same;
}

Bytes Block(const IdeaSchedule& schedule, const Bytes& in)
{
    Bytes out(8);
    zeltcrypt::CryptIdeaBlock(schedule, in.data(), out.data());
    return out;
}

}  // namespace

TEST(Idea, MatchesSingleBlockKnownAnswersInBothDirections)
{
    const auto rows = ReadVectors("idea_ecb.tsv");
    ASSERT_GT(rows.size(), 1000u);
    for (const auto& row : rows) {
        const Schedules key(FromHex(row[0]));
        EXPECT_EQ(ToHex(Block(key.encryption, FromHex(row[1]))), ToHex(FromHex(row[2]))) << row[0];
        EXPECT_EQ(ToHex(Block(key.decryption, FromHex(row[2]))), ToHex(FromHex(row[1]))) << row[0];
        EXPECT_TRUE(DirectKeysAreTheSchedules(key)) << row[0];
    }
}

// The cipher's own worked example: key words 1 to 8, block words 0 to 3. No
// word reads the same in both byte orders, so a load or store in the
// machine's order instead of the cipher's shows on a little-endian machine,
// and a byte swap too many on a big-endian one.
TEST(Idea, TakesWordsMostSignificantByteFirst)
{
    const Schedules key(FromHex("00010002000300040005000600070008"));
    EXPECT_EQ(key.encryption.subkey[0], 1);
    EXPECT_EQ(key.encryption.subkey[8], 0x0400);  // the key turned left by 25 bits
    EXPECT_EQ(ToHex(Block(key.encryption, FromHex("0000000100020003"))), "11fbed2b01986de5");
    EXPECT_EQ(ToHex(Block(key.decryption, FromHex("11fbed2b01986de5"))), "0000000100020003");
}

// The decryption schedule undoes encryption whatever value a subkey has,
// 0 (which stands for 65536) and 1 included: the key with all eight words x
// puts x into subkeys 0 to 7, and its turned copies other values into the
// rest, so that every 16-bit value stands in every first-round position.
TEST(Idea, DecryptionUndoesEncryptionForEverySubkeyValue)
{
    const Bytes blocks[] = {FromHex("0000000000000000"), FromHex("0123456789abcdef"), FromHex("ffffffffffffffff")};
    for (uint32_t x = 0; x <= 0xFFFF; ++x) {
        Bytes key;
        for (int i = 0; i < 8; ++i)
            key.insert(key.end(), {static_cast<unsigned char>(x >> 8), static_cast<unsigned char>(x)});
        const Schedules s(key);
        for (const Bytes& block : blocks)
            ASSERT_EQ(ToHex(Block(s.decryption, Block(s.encryption, block))), ToHex(block)) << "x = " << x;
        ASSERT_TRUE(DirectKeysAreTheSchedules(s)) << "x = " << x;
    }
}

// Every form of the product that is compiled anywhere, against running
// sums: for a fixed a, a * B mod 65537 for B = 1 to 65536 grows by a each
// step. All 2^32 operand pairs where the build is optimised and runs
// natively; elsewhere every 257th row and the edge rows, each row whole.
// The native select is inline asm on x86-64 and aarch64 and the masks
// elsewhere; the masks are checked on every machine.
TEST(Idea, EveryFormOfTheProductMatchesPlainArithmetic)
{
#if ZELTCRYPT_EXHAUSTIVE
    const uint32_t step = 1;
#else
    const uint32_t step = 257;
#endif
    std::vector<uint32_t> rows = {0, 1, 2, 0x8000, 0xFFFE, 0xFFFF};
    for (uint32_t a = 3; a < 0xFFFE; a += step)
        rows.push_back(a);
    std::vector<zeltcrypt::Factor> factors(0x10000);
    std::vector<zeltcrypt::OffsetFactor> offsetFactors(0x10000);
    for (uint32_t b = 0; b <= 0xFFFF; ++b) {
        factors[b] = zeltcrypt::PrepareFactor(b);
        offsetFactors[b] = zeltcrypt::PrepareOffsetFactor(zeltcrypt::WidenWord(b));
    }
    std::atomic<size_t> next{0};
    constexpr int Forms = 9;
    std::atomic<uint64_t> mismatches[Forms] = {}, firstRow[Forms];
    for (auto& row : firstRow)
        row = ~0ull;
    const auto work = [&] {
        for (size_t i; (i = next++) < rows.size();) {
            const uint32_t a = rows[i], wideA = a ? a : 0x10000;
            uint64_t wrong[Forms] = {};
            uint32_t product = 0;  // wideA * wideB mod 65537
            for (uint32_t wideB = 1; wideB <= 0x10000; ++wideB) {
                product += wideA;
                product -= product >= 65537 ? 65537 : 0;
                const uint32_t b = wideB & 0xFFFF, expected = product & 0xFFFF;
                wrong[0] += zeltcrypt::MultiplyByFactor<zeltcrypt::NativeSelect>(a, factors[b]) != expected;
                wrong[1] += zeltcrypt::MultiplyByFactor<zeltcrypt::MaskSelect>(a, factors[b]) != expected;
                wrong[2] += zeltcrypt::MultiplyWide<zeltcrypt::NativeSelect>(wideA, wideB) != product;
                wrong[3] += zeltcrypt::MultiplyWide<zeltcrypt::MaskSelect>(wideA, wideB) != product;
                wrong[4] += zeltcrypt::AddWords(a, b) != ((a + b) & 0xFFFF);
                wrong[5] += zeltcrypt::MultiplyByFactor(a, offsetFactors[b]) != expected;
                // a as either addend of the sum, the other 0.
                wrong[6] += zeltcrypt::MultiplySumByFactor(a, 0, offsetFactors[b]) != expected;
                wrong[6] += zeltcrypt::MultiplySumByFactor(0, a, offsetFactors[b]) != expected;
                wrong[7] += zeltcrypt::MultiplyBySelect<zeltcrypt::NativeSelect>(a, offsetFactors[b]) != expected;
                wrong[8] += zeltcrypt::MultiplyBySelect<zeltcrypt::MaskSelect>(a, offsetFactors[b]) != expected;
            }
            for (int form = 0; form < Forms; ++form)
                if (wrong[form]) {
                    mismatches[form] += wrong[form];
                    uint64_t none = ~0ull;
                    firstRow[form].compare_exchange_strong(none, a);
                }
        }
    };
    std::vector<std::thread> threads(CoresToUse());
    for (auto& t : threads)
        t = std::thread(work);
    for (auto& t : threads)
        t.join();
    const char* names[Forms] = {"product by a prepared factor, native select",
                                "product by a prepared factor, masks",
                                "product of two data words, native select", "product of two data words, masks",
                                "sum of two words", "product by a factor with its zero case in the offset",
                                "product of a sum by such a factor",
                                "product by such a factor with a select, native",
                                "product by such a factor with a select, masks"};
    for (int form = 0; form < Forms; ++form)
        EXPECT_EQ(mismatches[form].load(), 0u) << names[form] << ": first wrong row a = " << firstRow[form].load();
    EXPECT_EQ(MultiplyMod65537(0, 0), 1u);  // 65536 * 65536 = (-1)^2
}
