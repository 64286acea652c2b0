// The cipher step runs in constant time, seen at the binary level: under
// valgrind's memcheck, with the key buffer and the data marked undefined,
// any conditional jump or memory index that depends on them is reported
// (the method of ctgrind). Covered: the key schedule, the inversion of the
// decryption schedule, the round keys and the CBC blocks of IdeaCbcCrypt,
// in both modes; and DecryptPassword whole, the trimming of the padding and
// the copy out of the password included, with the key text's content
// unknown. Not covered, and not secret: the exports' length checks, which
// depend on the lengths, and Base64 of the public text. (EncryptPassword's
// Base64 of the cipher bytes indexes a table by them; those bytes are the
// text the call returns, public once it has.)
//
//   valgrind --error-exitcode=1 constant_time_host cipher   must pass
//   valgrind --error-exitcode=1 constant_time_host decrypt  must pass: the
//       whole export, with the key text's content undefined
//   valgrind --error-exitcode=1 constant_time_host branch   must fail: a
//       deliberate branch on the key, so the method is seen to work
#include "zeltcrypt/IdeaCbcCrypt.h"
#include "zeltcrypt/zeltcrypt.h"

#include <valgrind/memcheck.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// Lengths of whole and partial blocks, the partial ones as only malformed
// texts give them. The lengths are public; the bytes are not.
const int Lengths[] = {8, 16, 24, 23, 5};

bool RunCipher()
{
    unsigned char keyBuffer[zeltcrypt::WorkBufferSize], input[24], output[24];
    for (const int length : Lengths)
        for (const unsigned char mode : {zeltcrypt::ModeEncrypt, zeltcrypt::ModeDecrypt}) {
            std::memset(keyBuffer, 0x5A, sizeof keyBuffer);
            std::memset(input, 0xA5, sizeof input);
            VALGRIND_MAKE_MEM_UNDEFINED(keyBuffer, sizeof keyBuffer);
            VALGRIND_MAKE_MEM_UNDEFINED(input, sizeof input);
            if (zeltcrypt::IdeaCbcCrypt(keyBuffer, zeltcrypt::IdeaKeyLength, mode, input, length, output) != 0)
                return false;
            // What the caller does with the result is not the cipher's.
            VALGRIND_MAKE_MEM_DEFINED(output, sizeof output);
        }
    return true;
}

// DecryptPassword whole, with the key text's bytes undefined but for one
// bit that keeps each of them from being zero: its length is known, what
// it holds is not, and nor is then the password. Trimming the padding and
// copying the password out must not depend on it; the texts are public.
bool RunDecryption()
{
    const char* texts[] = {"EayyBa4zmv0=", "NRuomgXV/hzwEhH77o8PYQ==", "kmHiAkzrw5MxatQ+fiEAfl4msqgFT8zu"};
    for (const char* text : texts)
        for (const int outSize : {ZELTCRYPT_OUT_SIZE, 24, 40}) {
            char key[] = "ZZZZZZZZZZZZZZZZZZZZ";  // 'Z' has the bit 0x40 set
            const size_t length = sizeof key - 1;
            unsigned char unknown[sizeof key - 1];
            std::memset(unknown, 0xBF, sizeof unknown);  // a set bit is undefined: all but 0x40
            VALGRIND_SET_VBITS(key, unknown, length);
            char out[40];
            if (DecryptPassword(key, text, out, outSize) != ZELTCRYPT_OK)
                return false;
            VALGRIND_MAKE_MEM_DEFINED(out, sizeof out);
        }
    return true;
}

// A secret-dependent branch, which memcheck must report. The call in it
// keeps the compiler from turning it into a conditional move.
__attribute__((noinline)) void BranchOnKey(const unsigned char* key)
{
    if (key[0] == 0)
        std::puts("the key begins with a zero byte");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "cipher") == 0)
        return RunCipher() ? 0 : 2;
    if (argc == 2 && std::strcmp(argv[1], "decrypt") == 0)
        return RunDecryption() ? 0 : 2;
    if (argc == 2 && std::strcmp(argv[1], "branch") == 0) {
        unsigned char key[16] = {};
        VALGRIND_MAKE_MEM_UNDEFINED(key, sizeof key);
        BranchOnKey(key);
        return 0;
    }
    std::fprintf(stderr, "usage: constant_time_host cipher|decrypt|branch\n");
    return 2;
}
