// The Base64 string codec: the format's encoder and the lenient decoder
// on std::string, for the tests, the fuzz targets and the benchmarks.
#include "zeltcrypt/Base64String.h"

namespace zeltcrypt {

std::string Base64Encode(std::string bytes)
{
    std::string text(Base64EncodedLength(bytes.size()), '\0');
    Base64EncodeTo(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), text.data());
    return text;
}

std::string Base64Decode(std::string text)
{
    std::string bytes(Base64DecodedCapacity(text.size()), '\0');
    bytes.resize(Base64DecodeTo(text.data(), text.size(),
                                reinterpret_cast<unsigned char*>(bytes.data())));
    return bytes;
}

}  // namespace zeltcrypt
