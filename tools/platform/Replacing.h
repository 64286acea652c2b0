// The primitives that replacing a file is built from, each one step that
// the platform does and reports on (platform/Errors.h), nothing decided
// here: the protocol that puts them together, its checks and its words are
// the tool's (Replacement.cpp). One implementation for each platform
// (unix/, win/), whose Resolve.cpp finds where a name leads.
#pragma once

#include "platform/FileSystem.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace zeltcrypt_tool::platform {

// A file or a folder held open: a descriptor on POSIX systems, a HANDLE on
// Windows.
using Handle = std::intptr_t;
inline constexpr Handle NoHandle = -1;
void Release(Handle& handle);  // closed, and NoHandle

// Other: a device, a FIFO, a socket, a terminal.
enum class Kind { Missing, Regular, Folder, Other };

// What a name or a held file is, as far as replacing it goes.
struct Facts {
    Kind kind = Kind::Missing;
    FileId id;
    unsigned long links = 1;
    // What another writer moves: size, modification and change times.
    uint64_t size = 0;
    int64_t modified = 0, changed = 0;
    // Another user's, in a folder that others may write and only owners
    // may delete from (always false on Windows).
    bool foreign = false;
    // 0, or ErrorOtherOwner / ErrorOtherGroup: replacing would give the
    // file another owner or group than it has (always 0 on Windows).
    int handsOver = 0;
    bool pipe = false;  // a FIFO, which two readers would split
};

// Where a name leads: the folder that holds its last part, held (on
// Windows, named by its final path), and that part's name in it.
struct Place {
    Handle folder = NoHandle;
    std::string folderPath;  // as messages and the removal on a signal name it
    std::string base;
    bool throughLink = false;  // a symbolic link was the last part, and was followed
    std::string PathOf(const std::string& name) const;
};

// Resolves name one part at a time, following links but no link of
// another user in a folder that others may write and only owners may
// delete from (ErrorForeignLink, whichever part it is), and holds the
// folder of the last part. facts: what the last part is now. place is
// released by the caller.
int Resolve(const std::string& name, Place& place, Facts& facts);
inline void Release(Place& place)
{
    Release(place.folder);
    place = Place{};
}

// The file at place (a Regular or an Other one), opened for writing, and
// for reading too where the caller may read it, following no link.
int OpenAt(const Place& place, Kind kind, Handle& file);
int Describe(Handle file, Facts& facts);
// Whether name in place's folder is file now.
bool Names(const Place& place, const std::string& name, Handle file);
// An exclusive lock, 0 once held; EWOULDBLOCK when another holds it and
// wait is false.
int Lock(Handle file, bool wait);
// A descriptor of the C runtime reading file from its start, into fd.
int ReadFromStart(Handle file, int& fd);
// All of bytes written into file where it stands (a device, a FIFO).
int WriteInto(Handle file, const char* bytes, size_t size);
// All that the descriptor from holds, from its start, written into file
// where it stands (CopyFromStart).
int CopyInto(Handle file, int from);

// Who may read a new file: whom model let (owner, group, mode, access
// list, attributes), its owner alone, or whom any new file would let.
enum class Rights { Kept, OwnerOnly, Default };
// A new file in place's folder. Where the platform can, it has no name
// until Name (Linux: O_TMPFILE) or it goes when it is closed (Windows:
// deletion pending); otherwise, or where the file system refuses that, it
// is created as name. named tells which.
// goesOnClose: it is removed when it is let go of, by the tool or by
// its end, however it ends, until Name.
struct Temporary {
    Handle file = NoHandle;
    bool named = false, goesOnClose = false;
};
int CreateBeside(const Place& place, const std::string& name, Rights rights, Handle model, Temporary& temporary);
// bytes written at the temporary file's end; then all of it on the disk
// (fsync, FlushFileBuffers).
int Append(const Temporary& temporary, const char* bytes, size_t size);
int Sync(const Temporary& temporary);
// The complete temporary file given name in place's folder, and let go of.
int Name(const Place& place, Temporary& temporary, const std::string& name);
// The file of the name temporary swapped in for place.base. The replaced
// file stays as backup; where the platform keeps it under the temporary's
// own name (a swap), backup becomes that. ownRights: the new file keeps
// the rights it was created with, rather than taking the replaced one's
// (Windows). ErrorCannotKeep, with nothing done, where the replaced file
// could be kept under no name.
int SwapIn(const Place& place, const std::string& temporary, std::string& backup, bool ownRights);
// from renamed to to in place's folder: over what is there, or (noReplace)
// only where nothing is (EEXIST otherwise).
int Rename(const Place& place, const std::string& from, const std::string& to, bool noReplace);
int Remove(const Place& place, const std::string& name);
// The folder's new names on the disk too.
int SyncFolder(const Place& place);
// The longest name of a file in a folder, in bytes of UTF-8.
extern const size_t MostNameBytes;

}  // namespace zeltcrypt_tool::platform
