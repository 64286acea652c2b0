// Where results go: decided and checked before anything is converted (and
// on POSIX systems locked), written only once everything has converted, and
// never at the cost of what was there. "-" as a name is standard output.
#pragma once

#include "Files.h"
#include "Secret.h"

#include <string>

namespace zeltcrypt_tool {

class Output {
public:
    // A new file of passwords, and a key file new or replaced, is for its
    // owner alone; a replaced file of texts or passwords keeps who may read it.
    enum class Kind { Texts, Passwords, Key };
    Output(std::string name, Kind kind);
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output();  // removes a temporary file not renamed, and lets the lock go

    // Finds what the name is, following symbolic links:
    // - standard output (also /dev/stdout, /dev/fd/N), a device or a FIFO,
    //   which are written into directly, as cp and sort -o do;
    // - a regular file, new or existing, which is replaced through a
    //   temporary file beside it; an existing one keeps its owner, group
    //   and mode. On POSIX systems it is locked from now on, so that a
    //   concurrent run waits and then sees the result of this one; Windows
    //   has no such lock here, and a file changed meanwhile is refused at
    //   Replace.
    // Fails, with the reason said, for what cannot be written safely: a
    // folder, a link to nothing, a file with other hard links (replacing it
    // would split them).
    void Prepare();

    // The regular file that will be replaced, if one exists.
    FileId Id() const { return m_id; }
    bool Exists() const { return m_exists; }
    const std::string& Name() const { return m_name; }
    SecretBuffer& Buffer() { return m_buffer; }

    // Writes the bytes: into the temporary file (synced: fsync, or
    // FlushFileBuffers on Windows) for a regular file, straight into the
    // others. Fails with the reason said.
    void Write();
    // Renames the temporary file over the file; for the others, nothing.
    void Replace();

private:
    enum class Target { Descriptor, Special, File };
    void WriteTemporary();

    std::string m_name, m_path, m_temporary;
    Kind m_kind;
    Target m_target = Target::File;
    int m_descriptor = -1;  // for Target::Descriptor
    bool m_exists = false;
    FileId m_id;
    int m_lock = -1;
    unsigned long m_owner = 0, m_group = 0, m_mode = 0;
    long long m_size = -1, m_modified = 0;  // what a change on Windows is seen by
    SecretBuffer m_buffer;
};

}  // namespace zeltcrypt_tool
