// Plain facts of the format, written apart from the library, that the
// tests, the benchmarks and the fuzz targets share: the alphabet, the space
// padding of encryption and the trimming of decryption. The alphabet is
// written again here on purpose, so that a fault in the library's copy
// cannot hide in the tests.
#pragma once

#include <cstddef>
#include <string>

namespace reference {

inline constexpr char Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// A password's length rounded up to whole 8-byte blocks: 0, 8, 16 or 24.
constexpr size_t PaddedLength(size_t length)
{
    return (length + 7) / 8 * 8;
}

// The password with the spaces encryption appends.
inline std::string PaddedWithSpaces(std::string password)
{
    password.resize(PaddedLength(password.size()), ' ');
    return password;
}

// What decryption gives back for deciphered bytes: cut at the first zero
// byte, trailing spaces removed.
inline std::string Trimmed(std::string plain)
{
    plain.resize(plain.find('\0') == std::string::npos ? plain.size() : plain.find('\0'));
    plain.erase(plain.find_last_not_of(' ') + 1);
    return plain;
}

}  // namespace reference
