// The one support layer of the tests, the benchmarks and the fuzz targets:
// known-answer files, hex, seeds, checks, calls of the exports, and
// independent references written apart from the library (a textbook Base64
// encoder, the lenient decoding rules; the format's plain facts are in
// Reference.h). The cipher libraries used as oracles are in Oracles.h beside it.
#pragma once

#include "zeltcrypt/zeltcrypt.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <random>
#include <string>
#include <vector>

namespace testing_support {

using Bytes = std::vector<unsigned char>;

// Rows of tab-separated fields of tests/vectors/NAME, comment lines left out.
std::vector<std::vector<std::string>> ReadVectors(const std::string& name);

Bytes FromHex(const std::string& hex);
std::string ToHex(const Bytes& bytes);
Bytes BytesOf(const std::string& s);
std::string StringOfHex(const std::string& hex);  // the bytes, as a string

// Where no test framework reports (fuzz targets, benchmarks): ends the
// process, saying what failed when what is given.
inline void Require(bool condition, const char* what = nullptr)
{
    if (condition)
        return;
    if (what)
        std::fprintf(stderr, "failed: %s\n", what);
    std::abort();
}

// A seeded engine for one random test; the seed is printed so that a failure
// can be replayed with ZELTCRYPT_SEED=<seed>.
std::mt19937_64 SeededEngine();
std::string RandomText(std::mt19937_64& engine, size_t length, bool highBytes = true);

// A 33-byte key buffer holding key (at most 32 bytes) and zeros after it.
Bytes KeyBufferOf(const Bytes& key);
// The IDEA key of a key text: its bytes 0 to 15, zero-filled.
Bytes IdeaKeyOf(const std::string& keyText);

// How many random cases a differential test runs: ZELTCRYPT_CASES, else
// fallback.
int CaseCount(int fallback = 100000);

// How many threads a test that shares out its work should start: the cores
// this process may run on (a CI job pinned to two of many gets two).
unsigned CoresToUse();

// Standard Base64 with "=" padding, written independently of the library.
std::string ReferenceBase64(const Bytes& bytes);

// The lenient decoding of stored texts, written from its rules: non-alphabet
// characters are 255, "=" in the third or fourth place of a group stops.
Bytes ReferenceLenientDecode(const std::string& text);

// One call of an export into a buffer of outSize bytes that starts filled
// with CallFill; out holds all of them afterwards, zero bytes included.
using ExportFn = int (*)(const char*, const char*, char*, int);
constexpr char CallFill = '\x5a';
struct CallResult {
    int code;
    std::string out;
};
CallResult CallExport(ExportFn fn, const char* key, const char* input, int outSize);

// EncryptPassword's text for password under key; throws unless it succeeds.
// Inline, so that a program that loads the library by name links without it.
inline std::string EncryptedText(const std::string& key, const std::string& password)
{
    char text[ZELTCRYPT_OUT_SIZE];
    const int code = EncryptPassword(key.c_str(), password.c_str(), text, sizeof text);
    if (code != ZELTCRYPT_OK)
        throw std::runtime_error("EncryptPassword gave code " + std::to_string(code));
    return text;
}

}  // namespace testing_support
