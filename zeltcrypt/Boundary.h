// What the two exports share at the C boundary: bounded measuring, the
// working buffers, and a body run apart whose stack is burnt and whose
// registers are cleared once it returns.
#pragma once

#include "zeltcrypt/zeltcrypt.h"

#include "zeltcrypt/ByteOrder.h"
#include "zeltcrypt/IdeaCbcCrypt.h"
#include "Wipe.h"

#include <cstdint>
#include <cstring>

namespace zeltcrypt {

constexpr int MaxKeyText = ZELTCRYPT_KEY_TEXT_MAX;
constexpr int MaxPassword = ZELTCRYPT_PASSWORD_MAX;
constexpr int MaxText = ZELTCRYPT_TEXT_MAX;
static_assert(WorkBufferSize == ZELTCRYPT_OUT_SIZE && WorkBufferSize == MaxKeyText + 1,
              "the working buffers hold the longest key text or result and a zero byte");
static_assert(IdeaKeyLength == ZELTCRYPT_KEY_BYTES, "the key is the key text's first bytes");

// The working buffers of a call: the key buffer, and the padded password
// or the plain buffer, 33 bytes each (room for 32 characters and a zero
// byte). They lie in the body's frame, which the burn after it covers.
struct WorkBuffers {
    unsigned char key[WorkBufferSize];
    unsigned char plain[WorkBufferSize];
};

// strnlen(s, max) a word at a time, for a C library whose own goes a byte
// at a time (MinGW's): the words are aligned, so that none reaches into a
// page that the text does not reach; the bytes before s in the first word
// count as not zero.
inline size_t MeasureByWords(const char* s, size_t max)
{
    constexpr uint64_t Ones = 0x0101010101010101ull, Highs = 0x8080808080808080ull;
    const uintptr_t start = reinterpret_cast<uintptr_t>(s);
    const char* word = reinterpret_cast<const char*>(start & ~uintptr_t{7});
    const size_t skipped = start & 7;
    uint64_t w = LoadLittleEndian(word) | ((uint64_t{1} << (8 * skipped)) - 1);
    for (size_t end = 8 - skipped;; end += 8) {  // end: bytes of s up to the end of this word
        // The lowest byte flagged is the first zero byte: a borrow only
        // flags bytes above one.
        const uint64_t zeros = (w - Ones) & ~w & Highs;
        if (zeros != 0) {
            const size_t length = end - 8 + static_cast<size_t>(__builtin_ctzll(zeros) / 8);
            return length < max ? length : max;
        }
        if (end >= max)
            return max;
        word += 8;
        w = LoadLittleEndian(word);
    }
}

// Length of s, but no more than limit + 1: anything longer than limit is
// reported as limit + 1, and nothing beyond that is read (on Windows
// nothing beyond the aligned word that holds its last byte).
inline int MeasureText(const char* s, int limit)
{
#if defined(_WIN32)
    return static_cast<int>(MeasureByWords(s, static_cast<size_t>(limit) + 1));
#else
    return static_cast<int>(strnlen(s, static_cast<size_t>(limit) + 1));
#endif
}

#if defined(__SANITIZE_ADDRESS__)
#define ZELTCRYPT_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELTCRYPT_ADDRESS_SANITIZER 1
#endif
#endif

// MeasureText for encryption's key text, which lies on the cipher's chain:
// the key schedule and the first block wait for its length. A word at a
// time inline, that length is known about 30 cycles sooner than through a
// call of the C library's strnlen. Its branches depend on the length alone,
// as strnlen's do; but memcheck cannot follow its zero test through the
// subtraction, so decryption, which gains nothing (it is bound by what the
// processor issues, not by this chain) and which the constant-time test
// runs whole, keeps MeasureText. AddressSanitizer would report the bytes of
// the last aligned word past the text, so its builds keep strnlen too.
inline int MeasureKeyTextForEncryption(const char* key)
{
#if defined(ZELTCRYPT_ADDRESS_SANITIZER)
    return MeasureText(key, MaxKeyText);
#else
    return static_cast<int>(MeasureByWords(key, static_cast<size_t>(MaxKeyText) + 1));
#endif
}

// The key buffer: the key text's first 16 bytes (all of it when shorter)
// from the first byte on, the rest zero; the cipher reads the first 16
// bytes of what strncpy into a zeroed buffer gives, and no more. A key text
// of 16 bytes or more is copied by a fixed size, which the compiler does
// inline, instead of a call of the C library on the way to the key schedule.
inline void CopyKeyIn(WorkBuffers& buffers, const char* key, int length)
{
    std::memset(buffers.key, 0, WorkBufferSize);
    if (length >= IdeaKeyLength)
        std::memcpy(buffers.key, key, IdeaKeyLength);
    else
        std::memcpy(buffers.key, key, static_cast<size_t>(length));
}

// On the exports: the registers that a call may change are zeroed as it
// returns, so that no key-derived word or password byte stays in one. The
// compiler does it where it can (g++ 11 and later on x86-64, g++ 12 on
// aarch64 and s390x, clang 15); elsewhere on x86-64 RunGuarded clears the
// vector and scratch registers itself once the body has returned.
#if defined(__has_attribute)
#if __has_attribute(zero_call_used_regs)
#define ZELTCRYPT_ZERO_REGISTERS __attribute__((zero_call_used_regs("all")))
#endif
#endif
#if !defined(ZELTCRYPT_ZERO_REGISTERS)
#define ZELTCRYPT_ZERO_REGISTERS
#if defined(__x86_64__) && defined(__GNUC__)
#define ZELTCRYPT_CLEAR_REGISTERS 1
#endif
#endif

inline void ClearScratchRegisters()
{
#if defined(ZELTCRYPT_CLEAR_REGISTERS)
    __asm__ volatile(
        "pxor %%xmm0, %%xmm0\n\tpxor %%xmm1, %%xmm1\n\tpxor %%xmm2, %%xmm2\n\tpxor %%xmm3, %%xmm3\n\t"
        "pxor %%xmm4, %%xmm4\n\tpxor %%xmm5, %%xmm5\n\tpxor %%xmm6, %%xmm6\n\tpxor %%xmm7, %%xmm7\n\t"
        "pxor %%xmm8, %%xmm8\n\tpxor %%xmm9, %%xmm9\n\tpxor %%xmm10, %%xmm10\n\tpxor %%xmm11, %%xmm11\n\t"
        "pxor %%xmm12, %%xmm12\n\tpxor %%xmm13, %%xmm13\n\tpxor %%xmm14, %%xmm14\n\tpxor %%xmm15, %%xmm15\n\t"
        "xor %%ecx, %%ecx\n\txor %%edx, %%edx\n\txor %%esi, %%esi\n\txor %%edi, %%edi\n\t"
        "xor %%r8d, %%r8d\n\txor %%r9d, %%r9d\n\txor %%r10d, %%r10d\n\txor %%r11d, %%r11d"
        ::: "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11",
          "xmm12", "xmm13", "xmm14", "xmm15", "rcx", "rdx", "rsi", "rdi", "r8", "r9", "r10", "r11", "memory");
#endif
}

// How deep below an export's frame its body reaches, its working buffers,
// the cipher step's state, its rounds and its inversion included, with
// room to spare over what the residue test measures (Linux on x86-64,
// aarch64 and s390x, gcc and clang at every level of the matrix; Windows
// x64 with MinGW), which holds every such build to them. Each compiler's
// bodies are burnt as deep as its own deepest build reaches, and no deeper:
// the burn's stores take a few cycles a call for every 256 bytes. The
// deepest with the burn taken out, at every length, encryption and
// decryption: gcc on x86-64 873 bytes (-O3 -march=native) and 2,176
// (Ubuntu's flags), on Windows 912 and 2,048, on aarch64 720 and 1,776;
// clang 872 (-O1, -Os) and 1,820 (-O2); at -O0 gcc 1,860 and 2,528, clang
// 2,772 and 4,014. On s390x, whose every frame holds a save area of 160
// bytes, gcc's bodies reach past gcc's depths for the other machines:
// 1,016 and 2,496.
#if !defined(__OPTIMIZE__)
constexpr size_t EncryptBodyDepth = 3584, DecryptBodyDepth = 4608;
#elif defined(__s390x__)
constexpr size_t EncryptBodyDepth = 1152, DecryptBodyDepth = 2560;
#elif defined(__clang__)
constexpr size_t EncryptBodyDepth = 1024, DecryptBodyDepth = 2048;
#else
constexpr size_t EncryptBodyDepth = 1024, DecryptBodyDepth = 2304;
#endif

// A body is kept apart from its export: neither inlined into it nor split
// or cloned across it, so that whatever the compiler spills, at any level
// of optimisation and across link-time optimisation, lies in the body's
// frames, which the burn below covers, and not in the export's.
#if defined(__clang__) || !defined(__GNUC__)
#define ZELTCRYPT_APART __attribute__((noinline))
#else
#define ZELTCRYPT_APART __attribute__((noipa))
#endif

// Overwrites the stack that a body used, once it has returned, where a
// host that later leaks uninitialised stack (a log, a core file) would show
// it: its frame lies where the body's did, from the export's down.
// In pieces of at most 2 KiB: above that glibc's memset turns to rep
// stosb, which takes more than twice as long for 2.5 KiB on AMD's cores.
template <size_t Depth>
ZELTCRYPT_APART void BurnBodyStack()
{
    constexpr size_t Piece = 2048;
    unsigned char used[Depth];
    for (size_t at = 0; at < Depth; at += Piece)
        Wipe(used + at, Depth - at < Piece ? Depth - at : Piece);
}

// Runs the body of an export, then burns the Depth bytes of stack it used
// and clears the registers it may have left secrets in. The library is
// compiled without exceptions and calls only C functions, so none can
// leave a body.
template <size_t Depth, typename... Args>
__attribute__((always_inline)) inline int RunGuarded(int (*body)(Args...), Args... args) noexcept
{
    const int code = body(args...);
    BurnBodyStack<Depth>();
    ClearScratchRegisters();
    return code;
}

}  // namespace zeltcrypt
