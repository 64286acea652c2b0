// The cipher step runs in constant time, seen at the binary level: under
// valgrind's memcheck, with the key buffer and the data marked undefined,
// any conditional jump or memory index that depends on them is reported
// (the method of ctgrind). Covered: the key schedule, the inversion of the
// decryption schedule, the round keys and the CBC blocks of IdeaCbcCrypt,
// in both modes. Not covered, and not secret: the exports' length checks,
// which depend on the lengths, Base64 (of the public text), and the
// trimming of a decrypted password's trailing spaces, which the format
// itself asks for.
//
//   valgrind --error-exitcode=1 constant_time_host cipher   must pass
//   valgrind --error-exitcode=1 constant_time_host branch   must fail: a
//       deliberate branch on the key, so the method is seen to work
#include "zeltcrypt/IdeaCbcCrypt.h"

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
    if (argc == 2 && std::strcmp(argv[1], "branch") == 0) {
        unsigned char key[16] = {};
        VALGRIND_MAKE_MEM_UNDEFINED(key, sizeof key);
        BranchOnKey(key);
        return 0;
    }
    std::fprintf(stderr, "usage: constant_time_host cipher|branch\n");
    return 2;
}
