// The capture of what a call leaves behind: a routine of a few
// instructions calls a function (an export of the loaded library) and, the
// moment it returns, copies the registers that the call may change and the
// 8 KiB below the stack pointer, as libsodium's and BoringSSL's checks of
// their secrets do. The 8 KiB are cleared before the call, so that what the
// test itself left there is not taken for the call's. Written for x86-64,
// aarch64 and s390x Linux, and for x86-64 Windows (MinGW), where the 8 KiB
// end with the 32 bytes of the callee's shadow space.
#pragma once

#include "Loader.h"

#include <cstddef>

#if ((defined(__x86_64__) || defined(__aarch64__) || defined(__s390x__)) && defined(__linux__)) || \
    (defined(_WIN32) && defined(__x86_64__) && defined(__GNUC__))
#define ZELTCRYPT_HAVE_CAPTURE 1

constexpr size_t StackBytes = 8192;
#if defined(_WIN32)
constexpr size_t RegisterBytes = 6 * 16 + 7 * 8;  // xmm0-5; rax, rcx, rdx, r8-r11
#elif defined(__x86_64__)
constexpr size_t RegisterBytes = 16 * 16 + 9 * 8;  // xmm0-15; rax, rcx, rdx, rsi, rdi, r8-r11
#elif defined(__aarch64__)
constexpr size_t RegisterBytes = 32 * 16 + 19 * 8;  // v0-v31; x0-x18
#else
// f0-f15; r0-r5, r14. The build is for machines without the vector
// facility (-march=arch9), so no vector register holds anything.
constexpr size_t RegisterBytes = 16 * 8 + 7 * 8;
#endif

struct Capture {
    unsigned char registers[RegisterBytes];
    unsigned char stack[StackBytes];
};

extern "C" int CallAndCapture(ZeltcryptExport fn, const char* key, const char* input, char* out, int outSize,
                              Capture* capture);

#endif
