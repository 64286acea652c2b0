// After either export returns, nothing secret is left where a host could
// later leak it: not in the registers that the call may change, not in the
// stack below the caller's frame. A routine of a few instructions calls
// the export of the loaded library and, the moment it returns, copies those
// registers and the 8 KiB below the stack pointer (as libsodium's and
// BoringSSL's checks of their secrets do); the copy is then searched for
// the key text, the password, the subkeys of both directions and the round
// keys made from them. x86-64 only: the capture is written for it.
#include "zeltcrypt/Idea.h"
#include "zeltcrypt/zeltcrypt.h"

#include "Loader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#if defined(__x86_64__) && defined(__linux__)

namespace {

constexpr size_t StackBytes = 8192;
constexpr size_t RegisterBytes = 16 * 16 + 9 * 8;  // xmm0-15; rax, rcx, rdx, rsi, rdi, r8-r11

struct Capture {
    unsigned char registers[RegisterBytes];
    unsigned char stack[StackBytes];
};

extern "C" int CallAndCapture(ZeltcryptExport fn, const char* key, const char* input, char* out, int outSize,
                              Capture* capture);

// rdi fn, rsi key, rdx input, rcx out, r8 outSize, r9 capture. The 8 KiB
// below the stack pointer are cleared before the call, so that what the
// test itself left there is not taken for the library's, and copied after
// it by rep movsb, which touches no stack of its own.
__asm__(R"(
    .text
    .globl CallAndCapture
    .type CallAndCapture, @function
CallAndCapture:
    push %rbx
    push %rbp
    push %r12
    push %r13
    push %r14
    push %r15
    sub $8, %rsp
    mov %rdi, %r12
    mov %rsi, %r13
    mov %rdx, %r14
    mov %rcx, %r15
    mov %r8d, %ebp
    mov %r9, %rbx
    lea -8192(%rsp), %rdi
    xor %eax, %eax
    mov $8192, %ecx
    rep stosb
    mov %r13, %rdi
    mov %r14, %rsi
    mov %r15, %rdx
    mov %ebp, %ecx
    call *%r12
    movdqu %xmm0, 0(%rbx)
    movdqu %xmm1, 16(%rbx)
    movdqu %xmm2, 32(%rbx)
    movdqu %xmm3, 48(%rbx)
    movdqu %xmm4, 64(%rbx)
    movdqu %xmm5, 80(%rbx)
    movdqu %xmm6, 96(%rbx)
    movdqu %xmm7, 112(%rbx)
    movdqu %xmm8, 128(%rbx)
    movdqu %xmm9, 144(%rbx)
    movdqu %xmm10, 160(%rbx)
    movdqu %xmm11, 176(%rbx)
    movdqu %xmm12, 192(%rbx)
    movdqu %xmm13, 208(%rbx)
    movdqu %xmm14, 224(%rbx)
    movdqu %xmm15, 240(%rbx)
    mov %rax, 256(%rbx)
    mov %rcx, 264(%rbx)
    mov %rdx, 272(%rbx)
    mov %rsi, 280(%rbx)
    mov %rdi, 288(%rbx)
    mov %r8, 296(%rbx)
    mov %r9, 304(%rbx)
    mov %r10, 312(%rbx)
    mov %r11, 320(%rbx)
    mov %eax, %r12d
    lea 328(%rbx), %rdi
    lea -8192(%rsp), %rsi
    mov $8192, %ecx
    rep movsb
    mov %r12d, %eax
    add $8, %rsp
    pop %r15
    pop %r14
    pop %r13
    pop %r12
    pop %rbp
    pop %rbx
    ret
    .size CallAndCapture, .-CallAndCapture
)");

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

}  // namespace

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

#endif
