// What the two exports share at the C boundary: bounded measuring, the
// wiped working buffers and the output convention.
#pragma once

#include "zeltcrypt/zeltcrypt.h"

#include "zeltcrypt/IdeaCbcCrypt.h"
#include "Wipe.h"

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
// byte), in one struct that is wiped once however the call leaves.
struct BufferBytes {
    unsigned char key[WorkBufferSize];
    unsigned char plain[WorkBufferSize];
    char* PlainChars() { return reinterpret_cast<char*>(plain); }
};
using WorkBuffers = Wiped<BufferBytes>;

// Length of s, but reading at most limit + 1 bytes: anything longer than
// limit is reported as limit + 1.
inline int MeasureText(const char* s, int limit)
{
    return static_cast<int>(strnlen(s, static_cast<size_t>(limit) + 1));
}

// The key buffer: the key text of length characters (at most 32) from
// the first byte on, the rest zero; what strncpy into a zeroed buffer gives.
inline void CopyKeyIn(WorkBuffers& buffers, const char* key, int length)
{
    std::memset(buffers.key, 0, WorkBufferSize);
    std::memcpy(buffers.key, key, static_cast<size_t>(length));
}

// The output convention: exactly outSize bytes, as strncpy writes them,
// for a result of length bytes with no zero byte among them.
inline void CopyOut(char* out, int outSize, const char* result, int length)
{
    const size_t size = static_cast<size_t>(outSize), copied = length < outSize ? static_cast<size_t>(length) : size;
    std::memcpy(out, result, copied);
    std::memset(out + copied, 0, size - copied);
}

// Runs the body of an export so that no exception leaves the C boundary.
// The bodies allocate nothing and so throw nothing today; should one ever
// throw, the working buffers are wiped on the way out, out has not been
// written, and the caller gets ZELTCRYPT_FAILED.
template <typename Body>
int RunGuarded(Body body) noexcept
{
    try {
        return body();
    } catch (...) {
        return ZELTCRYPT_FAILED;
    }
}

// On the exports: the registers that a call may change are zeroed as it
// returns, so that no key-derived word stays in one (where the compiler and
// the machine can).
#if defined(__x86_64__) && defined(__has_attribute)
#if __has_attribute(zero_call_used_regs)
#define ZELTCRYPT_ZERO_REGISTERS __attribute__((zero_call_used_regs("all")))
#endif
#endif
#if !defined(ZELTCRYPT_ZERO_REGISTERS)
#define ZELTCRYPT_ZERO_REGISTERS
#endif

}  // namespace zeltcrypt
