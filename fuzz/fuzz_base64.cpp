// The string codec of the password texts: encoding is canonical and undone
// by decoding, and decoding any text stays within its bound.
#include "Support.h"
#include "zeltcrypt/Base64String.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using testing_support::Require;

namespace {

bool IsAlphabet(char c)
{
    return zeltcrypt::Base64Alphabet.find(c) != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    const std::string text = zeltcrypt::Base64Encode(bytes);
    Require(text.size() == (size + 2) / 3 * 4);
    const size_t pads = size % 3 == 0 ? 0 : 3 - size % 3;
    for (size_t i = 0; i < text.size(); ++i)
        Require(i < text.size() - pads ? IsAlphabet(text[i]) : text[i] == '=');
    Require(zeltcrypt::Base64Decode(text) == bytes);

    // The same bytes taken as a text.
    const std::string decoded = zeltcrypt::Base64Decode(bytes);
    Require(decoded.size() <= (3 * size + 3) / 4);
    return 0;
}
