// What counts as text in the tool: UTF-8 without control characters, the
// form of every password that a host can show, type and send; and file
// names shown in messages so that no byte of theirs can fake another line.
#pragma once

#include <cstddef>
#include <string>

namespace zeltcrypt_tool {

enum class TextFault { None, Control, NotUtf8 };

// The first fault of bytes as text: a C0 or C1 control character (DEL
// included), or a malformed or overlong sequence, a surrogate or a code
// point beyond U+10FFFF.
TextFault FindTextFault(const char* bytes, size_t size);
inline TextFault FindTextFault(const std::string& bytes)
{
    return FindTextFault(bytes.data(), bytes.size());
}

// name with its control characters, and bytes that are not UTF-8, written
// as \n, \r, \t or \xHH, as ls -b shows them.
std::string EscapeName(const std::string& name);

}  // namespace zeltcrypt_tool
