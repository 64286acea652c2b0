// Reading inputs and writing outputs, with every failure reported. "-" as a
// name is standard input or standard output.
#pragma once

#include <string>

namespace zeltcrypt_tool {

// The whole content of the named file; false with errno set when it cannot
// be read (a directory, no permission, an I/O error).
bool ReadWholeFile(const std::string& name, std::string& content);

// Whether two names are one file (standard input for "-").
bool SameFile(const std::string& a, const std::string& b);

// An output that appears whole or not at all. For standard output the
// bytes are written at Commit; for a file they go to a temporary file in the
// same folder, which Commit renames over the file. A file holding passwords
// is created readable by its owner only; keepModeOf gives a file whose
// permissions the result takes over (rekey --in-place).
class Output {
public:
    enum class Kind { Texts, Passwords };
    Output(std::string name, Kind kind, std::string keepModeOf = "");
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output();  // drops the temporary file unless committed

    std::string& Buffer() { return m_buffer; }
    // Writes and, for a file, renames; false with the message said.
    bool Commit();

private:
    std::string m_name, m_keepModeOf, m_temporary;
    Kind m_kind;
    std::string m_buffer;
};

}  // namespace zeltcrypt_tool
