// One configuration file of a run on fields: its bytes as read, the text
// that its format module scans (UTF-8, without a byte order mark), the
// values found in it and what becomes of each, and the bytes that replace
// it. Secrets in it are wiped when it goes.
#pragma once

#include "Output.h"
#include "platform/Secret.h"
#include "fields/Fields.h"

#include <memory>
#include <string>
#include <vector>

namespace zeltcrypt_tool::fields {

struct FieldFile {
    FieldFile() = default;
    FieldFile(const FieldFile&) = delete;
    FieldFile& operator=(const FieldFile&) = delete;
    ~FieldFile();

    std::string name;
    Format format = Format::Ini;
    bool named = true;             // given by name, not found in a tree
    std::unique_ptr<Output> output;  // the file replaced, when it is
    SecretBuffer bytes;
    std::string prefix;  // a byte order mark, kept as it was
    bool utf16 = false;  // a .reg file in UTF-16 LE
    Secret text;         // what is scanned
    std::vector<Span> spans;
    // What each span becomes; kept[i] false: it stays as it is.
    std::vector<Secret> results;
    std::vector<bool> changed;

    // Reads the file (through output when it is replaced) and makes text.
    // false with the reason, which names no byte of the file.
    bool Read(std::string& reason);
    // The file's bytes with every changed span replaced by its result, in
    // the file's own encoding.
    void Rewrite(SecretBuffer& into) const;
    // The text with every changed span replaced by its result, or by mask.
    Secret Rewritten(const char* mask = nullptr) const;
};

// A unified diff of old and new (their lines alike but the changed ones),
// as diff -u writes it, with name in its headers.
std::string UnifiedDiff(const std::string& name, std::string_view before, std::string_view after);

}  // namespace zeltcrypt_tool::fields
