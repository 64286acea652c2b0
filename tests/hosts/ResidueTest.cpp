// After either export returns, nothing secret is left where a host could
// later leak it: not in the registers that the call may change, not in the
// stack below the caller's frame (Capture.h takes both). Two searches of
// what a call leaves: one for whole forms (the key text, the password, pairs
// of subkeys, round keys), and one that finds a single spilled word, by
// counting, over many random keys, the words of each call's own key found
// in its capture against those of an unrelated control key that the library
// never saw. Both counts are chance alone when nothing is left; the call's
// count clearly above the control's is residue.
#include "Capture.h"

#include "zeltcrypt/Boundary.h"
#include "zeltcrypt/Idea.h"
#include "zeltcrypt/zeltcrypt.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstring>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#if defined(ZELTCRYPT_HAVE_CAPTURE)

namespace {

using Pattern = std::string;

// What a call holds secret, as byte patterns of 4 bytes or more (of 32
// random bits or more, so that none is found in 8 KiB by chance): the key
// text, the password, two subkeys in a row of either schedule as they lie
// in memory, and every round key.
std::vector<std::pair<std::string, Pattern>> SecretsOf(const std::string& key, const std::string& password)
{
    unsigned char keyBytes[zeltcrypt::IdeaKeyLength] = {};
    std::memcpy(keyBytes, key.data(), std::min(key.size(), sizeof keyBytes));
    zeltcrypt::IdeaSchedule encryption, decryption;
    zeltcrypt::ExpandIdeaKey(keyBytes, encryption);
    zeltcrypt::InvertIdeaSchedule(encryption, decryption);
    std::vector<std::pair<std::string, Pattern>> secrets = {{"the key text", key.substr(0, 8)},
                                                            {"the password", password.substr(0, 8)}};
    for (const auto* schedule : {&encryption, &decryption}) {
        const char* name = schedule == &encryption ? "encryption subkeys " : "decryption subkeys ";
        for (int i = 0; i + 2 <= zeltcrypt::IdeaSubkeyCount; i += 2)
            secrets.push_back({name + std::to_string(i), Pattern(reinterpret_cast<const char*>(&schedule->subkey[i]), 4)});
        zeltcrypt::IdeaRoundKeys keys;
        zeltcrypt::PrepareIdeaRoundKeys(*schedule, keys);
        for (int i = 0; i < 4 * zeltcrypt::IdeaRounds + 2; ++i)
            secrets.push_back({std::string(name) + "as round key " + std::to_string(i),
                               Pattern(reinterpret_cast<const char*>(&keys.factor[i].scaled), 8)});
    }
    // CBC decryption's own round keys carry each factor a second time, offset.
    zeltcrypt::IdeaDecryptionKeys keys;
    zeltcrypt::InverseTree tree;
    zeltcrypt::PrepareIdeaDecryptionKeys(keyBytes, keys, tree);
    for (int i = 0; i < 4 * zeltcrypt::IdeaRounds + 2; ++i)
        secrets.push_back({"decryption round key " + std::to_string(i) + ", offset",
                           Pattern(reinterpret_cast<const char*>(&keys.factor[i].offset), 8)});
    return secrets;
}

std::vector<std::string> FoundIn(const Capture& capture, const std::vector<std::pair<std::string, Pattern>>& secrets)
{
    std::vector<std::string> found;
    const auto search = [&](const unsigned char* bytes, size_t size, const char* where) {
        const std::string haystack(reinterpret_cast<const char*>(bytes), size);
        for (const auto& [name, pattern] : secrets)
            if (haystack.find(pattern) != std::string::npos)
                found.push_back(name + " in " + where);
    };
    search(capture.registers, sizeof capture.registers, "the registers");
    search(capture.stack, sizeof capture.stack, "the stack");
    return found;
}

// Every 16-bit word that a call derives from the key text: the key
// schedule's words (the eight of its last turn of the key included, of
// which the cipher uses four), the decryption schedule, every node of the
// inversion's tree, and the zero case 1 - b of each factor. 0 is left out,
// as the cleared stack is full of it.
using WordSet = std::bitset<65536>;
WordSet KeyWordsOf(const std::string& keyText)
{
    WordSet words;
    unsigned char key[zeltcrypt::IdeaKeyLength] = {};
    std::memcpy(key, keyText.data(), std::min(keyText.size(), sizeof key));
    uint64_t high = zeltcrypt::LoadBigEndian(key), low = zeltcrypt::LoadBigEndian(key + 8);
    for (int turn = 0; turn < 7; ++turn) {
        for (int j = 0; j < 8; ++j)
            words.set(static_cast<uint16_t>((j < 4 ? high : low) >> (48 - 16 * (j % 4))));
        const uint64_t turned = high << 25 | low >> 39;
        low = low << 25 | high >> 39;
        high = turned;
    }
    zeltcrypt::IdeaSchedule encryption, decryption;
    zeltcrypt::InverseTree tree;
    zeltcrypt::ExpandIdeaKey(key, encryption);
    zeltcrypt::InvertIdeaSchedule(encryption, decryption, tree);
    for (int i = 0; i < zeltcrypt::IdeaSubkeyCount; ++i) {
        words.set(decryption.subkey[i]);
        if (i % 6 == 0 || i % 6 == 3) {
            words.set(static_cast<uint16_t>(1u - encryption.subkey[i]));
            words.set(static_cast<uint16_t>(1u - decryption.subkey[i]));
        }
    }
    for (int i = 0; i < 2 * zeltcrypt::IdeaInverseCount; ++i) {
        words.set(static_cast<uint16_t>(tree.product[i]));
        words.set(static_cast<uint16_t>(tree.inverse[i]));
    }
    words.reset(0);
    return words;
}

// Every run of three bytes of a text, as a number.
std::set<uint32_t> TriplesOf(const std::string& text)
{
    std::set<uint32_t> triples;
    for (size_t i = 0; i + 3 <= text.size(); ++i)
        triples.insert(static_cast<uint32_t>(static_cast<unsigned char>(text[i])) << 16 |
                       static_cast<uint32_t>(static_cast<unsigned char>(text[i + 1])) << 8 |
                       static_cast<unsigned char>(text[i + 2]));
    return triples;
}

// The secrets of one call, and of its control: a key text and a password
// of the same lengths, drawn as they were and never given to the library.
struct Secrets {
    WordSet words;
    std::set<uint32_t> triples;  // of the key text and the password
};
Secrets SecretsOfCall(const std::string& key, const std::string& password)
{
    Secrets secrets{KeyWordsOf(key), TriplesOf(key)};
    const auto more = TriplesOf(password);
    secrets.triples.insert(more.begin(), more.end());
    return secrets;
}

using Bytes = std::vector<unsigned char>;
// The registers as well, unless only the stack counts.
Bytes BytesOf(const Capture& capture, bool registers)
{
    const size_t first = registers ? sizeof capture.registers : 0;
    Bytes bytes(first + sizeof capture.stack);
    std::memcpy(bytes.data(), capture.registers, first);
    std::memcpy(bytes.data() + first, capture.stack, sizeof capture.stack);
    return bytes;
}

struct Counts {
    long words = 0, triples = 0;  // found, over all calls
    int calls = 0;                // calls in which anything was found
    long Total() const { return words + triples; }
};

// Counts the secrets found in captures (16-bit words at even offsets, runs
// of three bytes at any), where the captures differ: what every capture holds
// alike (return addresses, the host's saved registers, the canary) is the
// same for a call's secrets and its control's, and would only add noise.
Counts CountFound(const std::vector<Bytes>& captures, const std::vector<Secrets>& secrets)
{
    const size_t size = captures.front().size();
    std::vector<bool> varies(size, false);
    for (const Bytes& capture : captures)
        for (size_t i = 0; i < size; ++i)
            varies[i] = varies[i] || capture[i] != captures.front()[i];
    Counts counts;
    for (size_t c = 0; c < captures.size(); ++c) {
        const Bytes& bytes = captures[c];
        long found = 0;
        for (size_t i = 0; i + 2 <= size; i += 2) {
            uint16_t word;  // in the machine's order, as a spill stores it
            std::memcpy(&word, &bytes[i], sizeof word);
            if ((varies[i] || varies[i + 1]) && secrets[c].words.test(word))
                ++found;
        }
        counts.words += found;
        for (size_t i = 0; i + 3 <= size; ++i)
            if ((varies[i] || varies[i + 1] || varies[i + 2]) &&
                secrets[c].triples.count(static_cast<uint32_t>(bytes[i]) << 16 | bytes[i + 1] << 8 | bytes[i + 2])) {
                ++counts.triples;
                ++found;
            }
        counts.calls += found > 0;
    }
    return counts;
}

// Whether the call's count clearly exceeds its control's: both are sums of
// chance hits with the same mean when nothing is left, so the difference is
// held to four standard deviations and a few hits.
bool ClearlyExceeds(const Counts& own, const Counts& control)
{
    const double both = static_cast<double>(own.Total() + control.Total());
    return static_cast<double>(own.Total() - control.Total()) > 4 * std::sqrt(both) + 3;
}

std::string Describe(const char* what, const Counts& own, const Counts& control, int calls)
{
    return std::string(what) + " after " + std::to_string(calls) + " calls: " + std::to_string(own.words) +
           " key-derived words and " + std::to_string(own.triples) + " runs of key text or password, in " +
           std::to_string(own.calls) + " calls; the control key's: " + std::to_string(control.words) + " and " +
           std::to_string(control.triples) + ", in " + std::to_string(control.calls);
}

constexpr int Calls = 300;

std::string RandomPrintable(std::mt19937_64& engine, size_t length)
{
    // No space, so that no password loses trailing spaces on the way back.
    std::uniform_int_distribution<int> byte(33, 126);
    std::string s;
    while (s.size() < length)
        s += static_cast<char>(byte(engine));
    return s;
}

// A function's captures after calls with random key texts of 16 to 32
// characters and passwords of 1 to 24, each call's secrets and its
// control's. input is the password, or the text that encrypt gave for it.
// A function that is handed its secret by before is a careless one, which
// leaves in the registers whatever the test had there: only the stack
// counts for it.
struct Trials {
    std::vector<Bytes> captures;
    std::vector<Secrets> own, control;
};
Trials RunCalls(ZeltcryptExport fn, ZeltcryptExport encrypt, std::mt19937_64& engine,
                void (*before)(const std::string& key) = nullptr)
{
    std::uniform_int_distribution<size_t> keyLength(16, 32), passwordLength(1, 24);
    static Capture capture;  // not on the stack it captures
    Trials trials;
    for (int c = 0; c < Calls; ++c) {
        const size_t k = keyLength(engine), p = passwordLength(engine);
        const std::string key = RandomPrintable(engine, k), password = RandomPrintable(engine, p);
        trials.own.push_back(SecretsOfCall(key, password));
        trials.control.push_back(SecretsOfCall(RandomPrintable(engine, k), RandomPrintable(engine, p)));
        if (before)
            before(key);
        char text[ZELTCRYPT_OUT_SIZE], out[ZELTCRYPT_OUT_SIZE];
        std::string input = password;
        if (encrypt != fn) {
            EXPECT_EQ(encrypt(key.c_str(), password.c_str(), text, sizeof text), ZELTCRYPT_OK);
            input = text;
        }
        EXPECT_EQ(CallAndCapture(fn, key.c_str(), input.c_str(), out, sizeof out, &capture), ZELTCRYPT_OK);
        if (encrypt != fn) {
            EXPECT_EQ(std::string(out), password);
        }
        trials.captures.push_back(BytesOf(capture, before == nullptr));
    }
    return trials;
}

// A careless export: the key text's first bytes left in its frame, below
// the caller's, and in the register they passed through.
// The copy's address goes to an empty asm that may read it, so that the
// copy must lie whole in memory (a volatile array may be split up).
__attribute__((noinline)) int LeaveTheKeyBehind(const char* key, const char*, char*, int)
{
    char copy[64];
    std::memcpy(copy, key, 8);
    __asm__ volatile("" : : "r"(copy) : "memory");
    return ZELTCRYPT_OK;
}

// A subtler one: a single subkey word of the call's key left in its
// frame, as one spill would leave it (the test hands it over, so that
// nothing else of the key is near).
uint16_t SubkeyToLeave;
__attribute__((noinline)) int LeaveOneSubkeyBehind(const char*, const char*, char*, int)
{
    uint16_t spilled[4] = {SubkeyToLeave};
    __asm__ volatile("" : : "r"(spilled) : "memory");
    return ZELTCRYPT_OK;
}

}  // namespace

// The captures see what a call leaves behind, on each machine: the whole
// key text, and a single subkey word among 300 calls' chance hits.
TEST(Residue, TheCaptureFindsWhatACarelessCallLeaves)
{
    static Capture capture;
    const std::string key = "careless key text";
    char out[ZELTCRYPT_OUT_SIZE];
    ASSERT_EQ(CallAndCapture(LeaveTheKeyBehind, key.c_str(), "", out, sizeof out, &capture), ZELTCRYPT_OK);
    const std::vector<std::string> found = FoundIn(capture, {{"the key text", key.substr(0, 8)}});
    EXPECT_NE(std::find(found.begin(), found.end(), "the key text in the stack"), found.end())
        << ::testing::PrintToString(found);

    auto engine = testing_support::SeededEngine();
    const Trials trials = RunCalls(LeaveOneSubkeyBehind, LeaveOneSubkeyBehind, engine, [](const std::string& key) {
        unsigned char bytes[zeltcrypt::IdeaKeyLength];
        std::memcpy(bytes, key.data(), sizeof bytes);
        zeltcrypt::IdeaSchedule schedule;
        zeltcrypt::ExpandIdeaKey(bytes, schedule);
        SubkeyToLeave = schedule.subkey[23];
    });
    const Counts own = CountFound(trials.captures, trials.own), control = CountFound(trials.captures, trials.control);
    std::cout << "[ RESIDUE  ] " << Describe("one subkey left behind", own, control, Calls) << std::endl;
    EXPECT_TRUE(ClearlyExceeds(own, control));
}

TEST(Residue, NoSecretOutlivesACallOfEitherExport)
{
    const ZeltcryptLibrary library = LoadZeltcrypt(ZELTCRYPT_LIBRARY);
    ASSERT_NE(library, nullptr) << LoadError();
    const ZeltcryptExport encrypt = FindExport(library, "EncryptPassword");
    const ZeltcryptExport decrypt = FindExport(library, "DecryptPassword");
    const std::string key = "residue key text of 24 b", password = "a password of 24 bytes!!";
    const auto secrets = SecretsOf(key, password);
    static Capture capture;  // not on the stack it captures
    char text[ZELTCRYPT_OUT_SIZE], back[ZELTCRYPT_OUT_SIZE];
    ASSERT_EQ(CallAndCapture(encrypt, key.c_str(), password.c_str(), text, sizeof text, &capture), ZELTCRYPT_OK);
    std::vector<std::string> found = FoundIn(capture, secrets);
    EXPECT_TRUE(found.empty()) << "after EncryptPassword: " << ::testing::PrintToString(found);
    ASSERT_EQ(CallAndCapture(decrypt, key.c_str(), text, back, sizeof back, &capture), ZELTCRYPT_OK);
    EXPECT_STREQ(back, password.c_str());
    found = FoundIn(capture, secrets);
    // The password was copied into the caller's buffer on the stack above:
    // only what lies below the caller's frame counts.
    EXPECT_TRUE(found.empty()) << "after DecryptPassword: " << ::testing::PrintToString(found);
    UnloadZeltcrypt(library);
}

// No single word: over 300 random keys and passwords each, neither export
// leaves more of its call's key words, key text or password than of a
// control's.
TEST(Residue, NoSingleWordOutlivesACallOfEitherExport)
{
    const ZeltcryptLibrary library = LoadZeltcrypt(ZELTCRYPT_LIBRARY);
    ASSERT_NE(library, nullptr) << LoadError();
    const ZeltcryptExport encrypt = FindExport(library, "EncryptPassword");
    const ZeltcryptExport decrypt = FindExport(library, "DecryptPassword");
    auto engine = testing_support::SeededEngine();
    for (const auto& [name, fn] : {std::pair{"EncryptPassword", encrypt}, std::pair{"DecryptPassword", decrypt}}) {
        const Trials trials = RunCalls(fn, encrypt, engine);
        const Counts own = CountFound(trials.captures, trials.own);
        const Counts control = CountFound(trials.captures, trials.control);
        std::cout << "[ RESIDUE  ] " << Describe(name, own, control, Calls) << std::endl;
        EXPECT_FALSE(ClearlyExceeds(own, control)) << Describe(name, own, control, Calls);
    }
    UnloadZeltcrypt(library);
}

namespace {

// How deep a call wrote below the stack pointer: the capture holds the
// 8 KiB from the deepest byte up, cleared before the call.
size_t DepthWritten(const Capture& capture)
{
    size_t deepest = 0;
    while (deepest < StackBytes && capture.stack[deepest] == 0)
        ++deepest;
    return StackBytes - deepest;
}

// The burn alone, from a frame like an export's: how deep the burn and the
// wipe below it write.
template <size_t Depth>
__attribute__((noinline)) int BurnAlone(const char*, const char*, char*, int)
{
    zeltcrypt::BurnBodyStack<Depth>();
    return ZELTCRYPT_OK;
}

}  // namespace

// The burn after a body reaches deeper than the body did: a call of each
// length of either export writes no deeper than the burn alone does (its
// frame, and the C library's wipe below it); what a body wrote beyond the
// burn would not be zero. The slack is for the frames of an export and of
// BurnAlone, which differ by a few words (60 bytes on s390x, where the
// C library's wipe leaves nothing below the burn, and the deepest byte
// either writes lies in its own frame).
TEST(Residue, TheBurnReachesBelowAllThatACallWrites)
{
    const ZeltcryptLibrary library = LoadZeltcrypt(ZELTCRYPT_LIBRARY);
    ASSERT_NE(library, nullptr) << LoadError();
    const ZeltcryptExport encrypt = FindExport(library, "EncryptPassword");
    const ZeltcryptExport decrypt = FindExport(library, "DecryptPassword");
    static Capture capture;
    char text[ZELTCRYPT_OUT_SIZE], out[ZELTCRYPT_OUT_SIZE];
    const auto burnDepth = [&](ZeltcryptExport burn) {
        // Twice: the first call binds the wipe, lazily in this program, and
        // the dynamic linker's frames reach far deeper. (The library is
        // linked to bind every call as it is loaded.)
        EXPECT_EQ(CallAndCapture(burn, "", "", out, sizeof out, &capture), ZELTCRYPT_OK);
        EXPECT_EQ(CallAndCapture(burn, "", "", out, sizeof out, &capture), ZELTCRYPT_OK);
        return DepthWritten(capture);
    };
    const size_t encryptBurn = burnDepth(BurnAlone<zeltcrypt::EncryptBodyDepth>);
    const size_t decryptBurn = burnDepth(BurnAlone<zeltcrypt::DecryptBodyDepth>);
    ASSERT_LT(std::max(encryptBurn, decryptBurn), StackBytes) << "the capture reaches below the burn";
    constexpr size_t Slack = 128;
    const std::string key = "depth key text of 24 byt";
    for (const std::string password : {"a", "a password of 16", "a password of 24 bytes!!"}) {
        for (const auto& [name, fn] : {std::pair{"EncryptPassword", encrypt}, std::pair{"DecryptPassword", decrypt}}) {
            const char* input = fn == encrypt ? password.c_str() : text;
            ASSERT_EQ(CallAndCapture(fn, key.c_str(), input, fn == encrypt ? text : out, ZELTCRYPT_OUT_SIZE, &capture),
                      ZELTCRYPT_OK);
            const size_t depth = DepthWritten(capture), burn = fn == encrypt ? encryptBurn : decryptBurn;
            std::cout << "[ RESIDUE  ] " << name << " of " << password.size() << " characters wrote " << depth
                      << " bytes deep; the burn alone " << burn << std::endl;
            EXPECT_LE(depth, burn + Slack) << name << " of " << password.size() << " characters";
        }
    }
    UnloadZeltcrypt(library);
}

#endif
