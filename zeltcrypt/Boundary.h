// What the two exports share at the C boundary: bounded measuring, the
// wiped working buffers and the output convention.
#pragma once

#include "zeltcrypt/zeltcrypt.h"

#include "zeltcrypt/IdeaCbcCrypt.h"
#include "zeltcrypt/Wipe.h"

#include <cstring>

namespace zeltcrypt {

constexpr int MaxKeyText = ZELTCRYPT_KEY_TEXT_MAX;
constexpr int MaxPassword = ZELTCRYPT_PASSWORD_MAX;
constexpr int MaxText = ZELTCRYPT_TEXT_MAX;
static_assert(KeyBufferSize == ZELTCRYPT_OUT_SIZE && KeyBufferSize == MaxKeyText + 1,
              "the working buffers hold the longest key text or result and a zero byte");

// The working buffers of a call: the key buffer, the padded password and
// the plain buffer, 33 bytes each (room for 32 characters and a zero byte),
// zeroed at the start and wiped however the call leaves.
struct BufferBytes {
    unsigned char bytes[KeyBufferSize] = {};
    char* Chars() { return reinterpret_cast<char*>(bytes); }
};
using WorkBuffer = Wiped<BufferBytes>;

// Length of s, but reading at most limit + 1 bytes: anything longer than
// limit is reported as limit + 1.
inline int MeasureText(const char* s, int limit)
{
    return static_cast<int>(strnlen(s, static_cast<size_t>(limit) + 1));
}

// Copies at most 32 characters of s from the first byte on; the rest of
// the buffer stays zero.
inline void CopyIn(WorkBuffer& buffer, const char* s)
{
    std::strncpy(buffer.Chars(), s, KeyBufferSize - 1);
}

// The output convention: exactly outSize bytes, as strncpy writes them.
inline void CopyOut(char* out, int outSize, const char* result)
{
    std::strncpy(out, result, static_cast<size_t>(outSize));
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

}  // namespace zeltcrypt
