// The Base64 string codec of the encrypted password text. Byte strings are
// std::string, one byte per character; a zero byte is an ordinary byte.
#pragma once

#include "TextFormat.h"

#include <cstddef>
#include <string>

namespace zeltcrypt {

// Standard Base64 (RFC 4648 section 4) with "=" padding and no line breaks.
std::string Base64Encode(std::string bytes);

// The lenient decoder that stored texts rely on; it refuses nothing.
// Characters outside the alphabet are not skipped but count as 255, "=" ends
// the decoding only in the third or fourth place of a group, and a lone
// final character s0 adds the byte (s0 << 2) | 3. Text from Base64Encode
// decodes exactly to its bytes.
std::string Base64Decode(std::string text);

// The lenient decoder on caller buffers, for the exports, which allocate
// nothing: at most Base64DecodedCapacity(n) bytes, and returns how many.
// (The encoder on caller buffers is the format's Base64EncodeTo.)
size_t Base64DecodeTo(const char* text, size_t n, unsigned char* bytes);

}  // namespace zeltcrypt
