// The two exports beside the floor (Crypto++'s IDEA with CBC chaining, key
// schedule included, which any implementation on that library must pay) and
// a peer (libgcrypt's IDEA-CBC, one handle per call, plus Base64). Every
// job's result is checked once before it is timed.
#include "AllocationCounter.h"
#include "Floor.h"
#include "Reference.h"
#include "Support.h"

#include "zeltcrypt/Base64String.h"
#include "zeltcrypt/IdeaCbcCrypt.h"
#include "zeltcrypt/zeltcrypt.h"

#include <benchmark/benchmark.h>
#include <gcrypt.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

using testing_support::Require;

namespace {

const char Key[] = "bench key text 16+";

std::string PasswordOf(int length)
{
    return std::string("CorrectHorseBatteryStaple").substr(0, static_cast<size_t>(length));
}

std::string TextOf(int length)
{
    return testing_support::EncryptedText(Key, PasswordOf(length));
}

// Processor cycles per time-stamp tick, where the machine shows both: the
// time-stamp counter runs at a fixed rate, and a chain of 64-bit
// multiplications, 3 cycles each on every x86-64 of the last fifteen years,
// shows the core's rate. The least of many tries is the one least disturbed.
double CyclesPerTick()
{
#if defined(__x86_64__)
    static const double ratio = [] {
        double least = 1e300;
        for (int attempt = 0; attempt < 200; ++attempt) {
            uint64_t x = 3;
            const uint64_t start = __rdtsc();
            for (int i = 0; i < 2000; ++i)
                __asm__ volatile("imul %0, %0\n\timul %0, %0\n\timul %0, %0\n\timul %0, %0" : "+r"(x));
            const double ticks = static_cast<double>(__rdtsc() - start);
            least = ticks < least ? ticks : least;
        }
        return 3.0 * 8000.0 / least;
    }();
    return ratio;
#else
    return 0;
#endif
}

uint64_t Ticks()
{
#if defined(__x86_64__)
    return __rdtsc();
#else
    return 0;
#endif
}

// Runs job in the timing loop and reports its heap allocations per call
// and, where the machine allows, its cycles per call.
template <typename Job>
void Measure(benchmark::State& state, Job job)
{
    const size_t before = bench::AllocationsOfThisThread();
    const uint64_t start = Ticks();
    for (auto _ : state)
        job();
    const double iterations = static_cast<double>(state.iterations());
    if (state.thread_index() == 0) {
        state.counters["allocs/call"] =
            static_cast<double>(bench::AllocationsOfThisThread() - before) / iterations;
        if (CyclesPerTick() > 0)
            state.counters["cycles/call"] = static_cast<double>(Ticks() - start) * CyclesPerTick() / iterations;
    }
    state.SetItemsProcessed(state.iterations());
}

// --- the exports -----------------------------------------------------------

void EncryptExport(benchmark::State& state)
{
    const std::string password = PasswordOf(static_cast<int>(state.range(0)));
    char text[ZELTCRYPT_OUT_SIZE];
    Require(EncryptPassword(Key, password.c_str(), text, sizeof text) == 0 &&
              text == TextOf(static_cast<int>(state.range(0))),
          "EncryptPassword");
    Measure(state, [&] {
        benchmark::DoNotOptimize(EncryptPassword(Key, password.c_str(), text, sizeof text));
        benchmark::ClobberMemory();
    });
}

void DecryptExport(benchmark::State& state)
{
    const std::string text = TextOf(static_cast<int>(state.range(0)));
    char out[ZELTCRYPT_OUT_SIZE];
    Require(DecryptPassword(Key, text.c_str(), out, sizeof out) == 0 &&
              out == PasswordOf(static_cast<int>(state.range(0))),
          "DecryptPassword");
    Measure(state, [&] {
        benchmark::DoNotOptimize(DecryptPassword(Key, text.c_str(), out, sizeof out));
        benchmark::ClobberMemory();
    });
}

// --- Base64 of the floor and the peer, written apart from the library -----

const char* const Alphabet = reference::Alphabet;

size_t PeerBase64Encode(const unsigned char* in, size_t n, char* out)
{
    size_t o = 0;
    for (size_t i = 0; i < n; i += 3) {
        const unsigned v = (in[i] << 16) | (i + 1 < n ? in[i + 1] << 8 : 0) | (i + 2 < n ? in[i + 2] : 0);
        out[o++] = Alphabet[v >> 18];
        out[o++] = Alphabet[(v >> 12) & 63];
        out[o++] = i + 1 < n ? Alphabet[(v >> 6) & 63] : '=';
        out[o++] = i + 2 < n ? Alphabet[v & 63] : '=';
    }
    out[o] = '\0';
    return o;
}

size_t PeerBase64Decode(const char* in, unsigned char* out)
{
    size_t o = 0;
    unsigned v = 0;
    int bits = 0;
    for (; *in && *in != '='; ++in) {
        v = (v << 6) | static_cast<unsigned>(std::strchr(Alphabet, *in) - Alphabet);
        if ((bits += 6) >= 8)
            out[o++] = static_cast<unsigned char>(v >> (bits -= 8));
    }
    return o;
}

// --- the floor: key schedule and CBC over the padded password, nothing else -

const auto* const KeyBytes = reinterpret_cast<const unsigned char*>(Key);

// The password of length characters completed with spaces to whole blocks.
std::string PaddedOf(int length)
{
    return reference::PaddedWithSpaces(PasswordOf(length));
}

void FloorEncrypt(benchmark::State& state)
{
    const int length = static_cast<int>(state.range(0));
    const std::string padded = PaddedOf(length);
    const auto* in = reinterpret_cast<const unsigned char*>(padded.data());
    unsigned char cipher[24];
    char text[ZELTCRYPT_OUT_SIZE];
    bench::FloorEncryptOnce(KeyBytes, length, in, cipher);
    PeerBase64Encode(cipher, padded.size(), text);
    Require(text == TextOf(length), "floor encrypt");
    Measure(state, [&] {
        bench::FloorEncryptOnce(KeyBytes, length, in, cipher);
        benchmark::DoNotOptimize(cipher);
        benchmark::ClobberMemory();
    });
}

void FloorDecrypt(benchmark::State& state)
{
    const int length = static_cast<int>(state.range(0));
    unsigned char cipher[24], plain[24];
    const int blocks = static_cast<int>(PeerBase64Decode(TextOf(length).c_str(), cipher));
    bench::FloorDecryptOnce(KeyBytes, blocks, cipher, plain);
    Require(std::string(reinterpret_cast<char*>(plain), static_cast<size_t>(blocks)) == PaddedOf(length),
          "floor decrypt");
    Measure(state, [&] {
        bench::FloorDecryptOnce(KeyBytes, blocks, cipher, plain);
        benchmark::DoNotOptimize(plain);
        benchmark::ClobberMemory();
    });
}

// The cipher step alone, checked against the floor.
void CipherStep(benchmark::State& state)
{
    unsigned char keyBuffer[ZELTCRYPT_OUT_SIZE] = {};
    std::memcpy(keyBuffer, Key, 16);
    const std::string padded = PaddedOf(24);
    const auto* input = reinterpret_cast<const unsigned char*>(padded.data());
    unsigned char output[24], expected[24];
    const unsigned char mode = static_cast<unsigned char>(state.range(0));
    if (mode == 1)
        bench::FloorEncryptOnce(KeyBytes, 24, input, expected);
    else
        bench::FloorDecryptOnce(KeyBytes, 24, input, expected);
    Require(zeltcrypt::IdeaCbcCrypt(keyBuffer, 16, mode, input, 24, output) == 0 &&
              std::memcmp(output, expected, 24) == 0,
          "IdeaCbcCrypt");
    Measure(state, [&] {
        benchmark::DoNotOptimize(zeltcrypt::IdeaCbcCrypt(keyBuffer, 16, mode, input, 24, output));
        benchmark::ClobberMemory();
    });
}

// --- the peer: libgcrypt IDEA-CBC with one handle per call, plus Base64 -----

bool PeerCrypt(const unsigned char* key, bool encrypt, const unsigned char* in, size_t n,
               unsigned char* out)
{
    gcry_cipher_hd_t handle;
    if (gcry_cipher_open(&handle, GCRY_CIPHER_IDEA, GCRY_CIPHER_MODE_CBC, 0))
        return false;
    bool ok = !gcry_cipher_setkey(handle, key, 16) && !gcry_cipher_setiv(handle, key, 8) &&
              !(encrypt ? gcry_cipher_encrypt(handle, out, n, in, n)
                        : gcry_cipher_decrypt(handle, out, n, in, n));
    gcry_cipher_close(handle);
    return ok;
}

bool PeerEncrypt(const std::string& password, char* text)
{
    unsigned char padded[24], cipher[24];
    const size_t n = reference::PaddedLength(password.size());
    std::memset(padded, ' ', sizeof padded);
    std::memcpy(padded, password.data(), password.size());
    unsigned char key[ZELTCRYPT_KEY_BYTES] = {};
    std::memcpy(key, Key, ZELTCRYPT_KEY_BYTES);
    if (!PeerCrypt(key, true, padded, n, cipher))
        return false;
    PeerBase64Encode(cipher, n, text);
    return true;
}

bool PeerDecrypt(const char* text, char* password)
{
    unsigned char cipher[24] = {};
    const size_t n = PeerBase64Decode(text, cipher);
    unsigned char key[ZELTCRYPT_KEY_BYTES] = {};
    std::memcpy(key, Key, ZELTCRYPT_KEY_BYTES);
    if (!PeerCrypt(key, false, cipher, n, reinterpret_cast<unsigned char*>(password)))
        return false;
    size_t end = n;
    while (end > 0 && password[end - 1] == ' ')
        --end;
    password[end] = '\0';
    return true;
}

void GcryptEncrypt(benchmark::State& state)
{
    const std::string password = PasswordOf(static_cast<int>(state.range(0)));
    char text[ZELTCRYPT_OUT_SIZE];
    Require(PeerEncrypt(password, text) && text == TextOf(static_cast<int>(state.range(0))), "gcrypt encrypt");
    Measure(state, [&] {
        benchmark::DoNotOptimize(PeerEncrypt(password, text));
        benchmark::ClobberMemory();
    });
}

void GcryptDecrypt(benchmark::State& state)
{
    const std::string text = TextOf(static_cast<int>(state.range(0)));
    char password[ZELTCRYPT_OUT_SIZE];
    Require(PeerDecrypt(text.c_str(), password) && password == PasswordOf(static_cast<int>(state.range(0))),
          "gcrypt decrypt");
    Measure(state, [&] {
        benchmark::DoNotOptimize(PeerDecrypt(text.c_str(), password));
        benchmark::ClobberMemory();
    });
}

// The Base64 step of a decryption alone: the most that a faster decoder
// could save.
void Base64Decode(benchmark::State& state)
{
    const std::string text = TextOf(static_cast<int>(state.range(0)));
    unsigned char bytes[ZELTCRYPT_OUT_SIZE];
    Measure(state, [&] {
        benchmark::DoNotOptimize(zeltcrypt::Base64DecodeTo(text.data(), text.size(), bytes));
        benchmark::ClobberMemory();
    });
}

const int Cores = static_cast<int>(std::thread::hardware_concurrency());

}  // namespace

BENCHMARK(EncryptExport)->Name("EncryptPassword")->Arg(8)->Arg(16)->Arg(24);
BENCHMARK(DecryptExport)->Name("DecryptPassword")->Arg(8)->Arg(16)->Arg(24);
BENCHMARK(FloorEncrypt)->Name("Floor/CryptoppIdeaCbcEncrypt")->Arg(8)->Arg(16)->Arg(24);
BENCHMARK(FloorDecrypt)->Name("Floor/CryptoppIdeaCbcDecrypt")->Arg(8)->Arg(16)->Arg(24);
BENCHMARK(GcryptEncrypt)->Name("Peer/gcryptEncryptJob")->Arg(8)->Arg(16)->Arg(24);
BENCHMARK(GcryptDecrypt)->Name("Peer/gcryptDecryptJob")->Arg(8)->Arg(16)->Arg(24);
BENCHMARK(CipherStep)->Name("IdeaCbcCrypt/mode")->Arg(1)->Arg(0);
BENCHMARK(Base64Decode)->Name("Base64DecodeTo")->Arg(24);
BENCHMARK(EncryptExport)->Name("Threads/EncryptPassword")->Arg(24)->ThreadRange(1, Cores)->UseRealTime();
BENCHMARK(DecryptExport)->Name("Threads/DecryptPassword")->Arg(24)->ThreadRange(1, Cores)->UseRealTime();
// How far the machine itself scales, for comparison.
BENCHMARK(FloorEncrypt)->Name("Threads/FloorEncrypt")->Arg(24)->ThreadRange(1, Cores)->UseRealTime();
BENCHMARK(FloorDecrypt)->Name("Threads/FloorDecrypt")->Arg(24)->ThreadRange(1, Cores)->UseRealTime();

int main(int argc, char** argv)
{
    // glibc takes cheaper paths in malloc and stdio while a process has only
    // ever had one thread. Start one at once, so that every row, the
    // one-thread baseline of the scaling rows included, runs in the state of
    // a host that calls from several threads.
    std::thread([] {}).join();
    gcry_check_version(nullptr);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    CyclesPerTick();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
