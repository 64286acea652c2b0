// What counts as text, and file names escaped for messages (Text.h).
#include "Text.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace zeltcrypt_tool {
namespace {

// The length of the well-formed UTF-8 sequence at p[i], or 0; code gets
// its code point.
size_t SequenceAt(const unsigned char* p, size_t n, size_t i, unsigned& code)
{
    const unsigned c = p[i];
    if (c < 0x80) {
        code = c;
        return 1;
    }
    const size_t length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (length == 0 || i + length > n)
        return 0;
    code = c & (0xFFu >> (length + 1));
    for (size_t k = 1; k < length; ++k) {
        if ((p[i + k] & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (p[i + k] & 0x3F);
    }
    const unsigned least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

bool IsControl(unsigned code)
{
    return code < 0x20 || (code >= 0x7F && code <= 0x9F);
}

}  // namespace

TextFault FindTextFault(const char* bytes, size_t size)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    // Most passwords are printable ASCII, which needs no decoding: eight
    // bytes at a time, a byte's top bit set in the mask when it is 0x80 or
    // more, below 0x20 (the subtraction borrows) or 0x7F (the addition
    // carries into it). Only a byte that is not printable borrows.
    constexpr uint64_t Ones = 0x0101010101010101ull;
    size_t i = 0;
    for (uint64_t word; i + 8 <= size; i += 8) {
        std::memcpy(&word, p + i, 8);
        if ((word | (word - 0x20 * Ones) | (word + Ones)) & (0x80 * Ones))
            break;
    }
    while (i < size && p[i] >= 0x20 && p[i] < 0x7F)
        ++i;
    TextFault fault = TextFault::None;
    for (size_t length; i < size; i += length) {
        unsigned code = 0;
        length = SequenceAt(p, size, i, code);
        if (length == 0)
            return TextFault::NotUtf8;
        if (IsControl(code))
            fault = TextFault::Control;  // unless a malformed sequence follows
    }
    return fault;
}

std::string EscapeName(const std::string& name)
{
    const auto* p = reinterpret_cast<const unsigned char*>(name.data());
    std::string shown;
    for (size_t i = 0, length; i < name.size(); i += length) {
        unsigned code = 0;
        length = SequenceAt(p, name.size(), i, code);
        if (length != 0 && !IsControl(code)) {
            shown.append(name, i, length);
            continue;
        }
        length = length ? length : 1;
        for (size_t k = 0; k < length; ++k) {
            const unsigned char c = p[i + k];
            if (c == '\n')
                shown += "\\n";
            else if (c == '\r')
                shown += "\\r";
            else if (c == '\t')
                shown += "\\t";
            else {
                char hex[5];
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                shown += hex;
            }
        }
    }
    return shown;
}

}  // namespace zeltcrypt_tool
