// An output file replaced safely, the same promise on every platform: its
// name is looked up once, and from then on the file, its folder and the
// file that replaces it are acted on only through what was opened
// (descriptors; handles on Windows). One implementation for each platform
// (PosixReplacement.cpp, WindowsReplacement.cpp).
//
// The steps: Open (the name resolved, the file held and locked), Create and
// Write (a temporary file beside it, with the file's owner, rights and
// attributes from the start, written and synced), Commit (swapped in; the
// replaced file checked for a change since it was opened), then Finish
// (the replaced file removed) or Undo (swapped back). Whatever is not
// finished is undone or removed when the Replacement ends.
#pragma once

#include "platform/FileSystem.h"

#include <cstddef>
#include <memory>
#include <string>

namespace zeltcrypt_tool::platform {

class Replacement {
public:
    // What the name reaches. A descriptor (/dev/stdout, /dev/fd/N) or
    // another file that is not regular (a device, a FIFO) is written into
    // directly; a regular file, new or existing, is replaced.
    enum class Reached { Descriptor, Special, NewFile, File };
    enum class Opened { Yes, Busy, No };
    // Who may read the new file: whom the replaced file let (its owner,
    // group, mode, access list and extended attributes), its owner alone,
    // or whom any new file would let.
    enum class Rights { Kept, OwnerOnly, Default };

    Replacement();
    ~Replacement();
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    // Resolves name and, for an existing regular file, holds and locks it.
    // Busy: another run holds the lock (not waited for unless wait).
    // Refused, with the reason: a folder, a link to nothing, a file the
    // caller may not write or whose owner it could not keep, and, in a
    // folder that others may write and only owners may delete from,
    // another user's link or file.
    Opened Open(const std::string& name, bool wait, Failure& why);
    Reached What() const;
    unsigned long Links() const;  // the hard links of the file held
    // The identity of what the name reaches (a regular file or a pipe).
    FileId Id() const;

    // A new descriptor reading the held file from its start, or -1.
    int OpenHeldForReading(Failure& why);

    // A regular file: the temporary file beside it, created, written and
    // synced. Any other target: the bytes written into it.
    bool Write(const char* bytes, size_t size, Rights rights, Failure& why);
    // A regular file only: the new file in, the replaced one kept aside.
    // Fails, and leaves the file as it is now, when the file was changed or
    // replaced since Open.
    bool Commit(Failure& why);
    bool Undo(Failure& why);  // after Commit: the replaced file back
    void Finish();            // after Commit: the replaced file removed
    // Where the replaced file stays, should Undo have failed.
    std::string Aside() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace zeltcrypt_tool::platform
