// The Base64 string codec of the encrypted password text. Byte strings are
// std::string, one byte per character; a zero byte is an ordinary byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zeltcrypt {

// The 64 characters of the standard alphabet. Constant-initialised and
// never destroyed, so it holds them for the whole life of the process:
// before the library's own initialisation has run and after its static
// destruction, when hosts still call from exit handlers or late threads.
inline constexpr std::string_view Base64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Standard Base64 (RFC 4648 section 4) with "=" padding and no line breaks.
std::string Base64Encode(std::string bytes);

// The lenient decoder that stored texts rely on; it refuses nothing.
// Characters outside the alphabet are not skipped but count as 255, "=" ends
// the decoding only in the third or fourth place of a group, and a lone
// final character s0 adds the byte (s0 << 2) | 3. Text from Base64Encode
// decodes exactly to its bytes.
std::string Base64Decode(std::string text);

// The same two codecs on caller buffers, for the exports, which allocate
// nothing. Base64EncodeTo writes Base64EncodedLength(n) characters and no
// zero byte; Base64DecodeTo writes at most Base64DecodedCapacity(n) bytes
// and returns how many.
constexpr size_t Base64EncodedLength(size_t n) { return (n + 2) / 3 * 4; }
constexpr size_t Base64DecodedCapacity(size_t n) { return (n + 3) / 4 * 3; }
void Base64EncodeTo(const unsigned char* bytes, size_t n, char* text);
size_t Base64DecodeTo(const char* text, size_t n, unsigned char* bytes);

}  // namespace zeltcrypt
