// The password cipher: IDEA in CBC mode, key and IV taken from the key buffer.
#pragma once

#include "zeltcrypt/Idea.h"

namespace zeltcrypt {

// The size of every working buffer of a call (the key buffer, the padded
// password, the deciphered bytes): 32 characters and a zero byte.
constexpr int WorkBufferSize = 33;
constexpr unsigned char ModeDecrypt = 0;
constexpr unsigned char ModeEncrypt = 1;

// Enciphers (mode 1) or deciphers (mode 0) length bytes of input into output
// with IDEA-CBC. The key is keyBuffer[0..15] and the initialisation vector
// keyBuffer[0..7]. Returns 0, or -1 (output untouched) when keyLength is not
// 16 or mode is neither 0 nor 1. Reads no input byte beyond length. output
// is apart from input; in encrypt mode it receives length rounded up to
// whole blocks (a partial last block is completed with zero bytes), in
// decrypt mode exactly length bytes.
// Everything the call derives from the key or the data lies in its state,
// which it wipes before it returns.
int IdeaCbcCrypt(const unsigned char* keyBuffer, int keyLength, unsigned char mode,
                 const unsigned char* input, int length, unsigned char* output);

// IdeaCbcCrypt's decryption for a caller that burns the stack the call
// used once it has returned (DecryptPassword), which covers the state and
// every spilled word at once: the state is not wiped, and the arguments
// are not checked (key holds 16 bytes).
void DecryptIdeaCbcForTheBurn(const unsigned char* key, const unsigned char* input, int length,
                              unsigned char* output);

}  // namespace zeltcrypt
