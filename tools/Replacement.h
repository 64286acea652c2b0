// Replacing an output file safely: the protocol, written once for every
// platform above the primitives of platform/Replacing.h. The name is
// resolved once, and from then on the file, its folder and the file that
// replaces it are acted on only through what was opened.
//
// The steps: Open (the name resolved part by part, the file held and
// locked), Write (a temporary file beside it, with the file's owner,
// rights and attributes from the start, written and synced; a device or a
// FIFO is written into through what Open opened), Commit (swapped in, the
// replaced file kept as a backup and checked for a change since it was
// opened), then Finish (the backup removed) or Undo (the backup renamed
// back). Whatever is not finished is undone or removed when the
// Replacement ends. Every step fails with a code of platform/Errors.h,
// which the caller words (ReasonFor).
#pragma once

#include "platform/Replacing.h"

#include <cstddef>
#include <string>

namespace zeltcrypt_tool {

// The protocol's own reasons, beside the platform's.
constexpr int ErrorDanglingLink = -1101;  // a symbolic link to a missing file
constexpr int ErrorAppeared = -1102;      // a file of the name appeared meanwhile
constexpr int ErrorNotPutBack = -1103;    // changed meanwhile, and the swap could not be undone

class Replacement {
public:
    // What the name reaches. A descriptor (/dev/stdout, /dev/fd/N) or a
    // file that is not regular (a device, a FIFO) is written into
    // directly; a regular file, new or existing, is replaced.
    enum class Reached { Descriptor, Special, NewFile, File };
    using Rights = platform::Rights;

    Replacement() = default;
    ~Replacement();
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    // Resolves name and holds what it reaches; an existing regular file is
    // locked too. EWOULDBLOCK: another program holds the lock (waited for
    // only with wait). Refused: a folder, a link to nothing, a file the
    // caller may not write or whose owner or group would change, and, in a
    // folder that others may write and only owners may delete from,
    // another user's link or file of any kind.
    int Open(const std::string& name, bool wait);
    Reached What() const { return m_reached; }
    unsigned long Links() const { return m_facts.links; }
    // The identity of what the name reaches (a regular file or a pipe).
    platform::FileId Id() const;
    // A new descriptor reading the held file from its start, into fd.
    int ReadHeld(int& fd) const;

    // A regular file: the temporary file beside it, created, written and
    // synced. Any other target: the bytes written into it.
    int Write(const char* bytes, size_t size, Rights rights);
    // Any other target: all that the descriptor from holds, from its start,
    // written into it.
    int WriteFrom(int from);
    // The same in steps, for an output that is written as it is made: a
    // regular file only (Streams), whose temporary file is created by the
    // first Append; Write then adds the last bytes and syncs.
    bool Streams() const { return m_reached == Reached::NewFile || m_reached == Reached::File; }
    int Append(const char* bytes, size_t size, Rights rights);
    // A regular file only: the new file in, the replaced one kept aside.
    // Fails (ErrorChanged), and leaves the file as it is now, when the file
    // was changed or replaced since Open. Where the replaced file can be
    // kept under no name (ErrorCannotKeep), a run of one file (alone)
    // renames over it for good instead.
    int Commit(bool alone);
    int Undo();  // after Commit: the replaced file back
    // After Commit: the replaced file removed and the folder synced. A
    // backup that could not be removed stays named in LeftOver().
    int Finish();
    // After Finish: the folder's new names on the disk.
    int SyncFolder() const;
    // Before a failure ends the run: the temporary file removed. Where it
    // could not be, its name.
    std::string Abandon();
    // Where a file of the run stays that should not: the replaced file
    // after a failed Undo, a backup or a temporary that could not be removed.
    std::string LeftOver() const { return m_leftOver; }
    // After Write failed: whether the folder refused the temporary file,
    // and the folder.
    bool FolderRefused() const { return m_folderRefused; }
    const std::string& Folder() const { return m_place.folderPath; }

private:
    void Drop();
    void List(const std::string& name) const;
    void Unlist(const std::string& name) const;
    bool Unchanged(bool changeTimeToo) const;
    int Settle();
    int Create(Rights rights);

    Reached m_reached = Reached::NewFile;
    platform::Place m_place;
    platform::Facts m_facts;  // of the held file when it was opened
    platform::Handle m_held = platform::NoHandle;
    int m_descriptor = -1;
    platform::Temporary m_temporary;
    std::string m_temporaryName, m_backup, m_leftOver;
    bool m_committed = false, m_ownRights = false, m_folderRefused = false;
};

}  // namespace zeltcrypt_tool
