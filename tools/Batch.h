// A batch of lines converted completely in memory, so that nothing is
// written unless every line succeeds.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace zeltcrypt_tool {

struct InputLine {
    std::string source;  // file name, or "-" for standard input
    size_t number;       // from 1
    std::string text;    // without its "\n" or "\r\n"
};

// The lines of the files in order, or of standard input when there are none.
// False, with the reason in error, when a file cannot be read.
bool ReadLines(const std::vector<std::string>& files, std::vector<InputLine>& lines,
               std::string& error);

enum class Command { Encrypt, Decrypt, Rekey };

// Converts every line under key (and newKey for Rekey). Warnings and errors go
// to diagnostics as "NAME:LINE: message". True, with one output line per
// input line, when no line failed.
bool ConvertBatch(Command command, const std::vector<InputLine>& lines, const std::string& key,
                  const std::string& newKey, std::vector<std::string>& output,
                  std::ostream& diagnostics);

// Whether text is exactly what an encryptor writes for some password: 0, 12,
// 24 or 32 characters of canonical Base64, i.e. decoding and re-encoding it
// gives it back.
bool IsCanonicalText(const std::string& text);

// The message for a result code of EncryptPassword or DecryptPassword.
std::string MessageFor(int code, bool encrypting);

}  // namespace zeltcrypt_tool
