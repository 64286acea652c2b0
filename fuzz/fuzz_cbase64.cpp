// The buffer codec: stateless functions into exact-size heap buffers, and the
// object, which must agree with them.
#include "Support.h"
#include "FuzzInput.h"
#include "zeltcrypt/CBase64.h"

#include <cstdlib>
#include <cstring>
#include <memory>

using zeltcrypt::CBase64;

using testing_support::Require;

namespace {

int AlphabetCount(const std::string& text)
{
    int count = 0;
    for (char c : text)
        count += CBase64::CharValue(static_cast<unsigned char>(c)) >= 0;
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::FuzzInput input(data, size);
    const int shortBy = 1 + input.Byte() % 4;
    const std::string bytes = input.Rest();
    const auto* raw = reinterpret_cast<const unsigned char*>(bytes.data());
    const int length = static_cast<int>(bytes.size());

    // Encode into exactly the room it needs; a smaller capacity is refused
    // without a write.
    const int need = CBase64::EncodedLength(length);
    std::unique_ptr<char[]> text(new char[static_cast<size_t>(need) + 1]);
    std::memset(text.get(), '#', static_cast<size_t>(need) + 1);
    int capacity = need - shortBy;
    Require(!CBase64::EncodeTo(raw, length, text.get(), &capacity));
    for (int i = 0; i <= need; ++i)
        Require(text[i] == '#');
    capacity = need;
    Require(CBase64::EncodeTo(raw, length, text.get(), &capacity));
    Require(capacity == need && text[need] == '#');

    // Decode it back, and decode the raw bytes as a text, each into a block
    // of exactly floor(3v/4) bytes for v alphabet characters.
    const std::string texts[] = {std::string(text.get(), static_cast<size_t>(need)), bytes};
    CBase64 codec;
    for (const std::string& t : texts) {
        const int room = 3 * AlphabetCount(t) / 4;
        std::unique_ptr<unsigned char[]> decoded(new unsigned char[static_cast<size_t>(room) + 1]);
        int decodedLength = -1;
        Require(CBase64::DecodeTo(t.data(), static_cast<int>(t.size()), decoded.get(), &decodedLength));
        Require(decodedLength == room);
        unsigned char* viaObject;
        int objectLength;
        Require(codec.Decode(t.data(), static_cast<int>(t.size()), &viaObject, &objectLength));
        Require(objectLength == room && std::memcmp(viaObject, decoded.get(), static_cast<size_t>(room)) == 0);
        if (&t == &texts[0])
            Require(std::memcmp(decoded.get(), raw, bytes.size()) == 0 && room == length);
    }

    char* viaObject;
    int objectLength;
    Require(codec.Encode(raw, length, &viaObject, &objectLength));
    Require(objectLength == need && std::memcmp(viaObject, text.get(), static_cast<size_t>(need)) == 0);
    Require(viaObject[need] == '\0');
    return 0;
}
