// The primitives of replacing a file on POSIX systems, but for resolving
// a name (Resolve.cpp) and giving rights (Rights.cpp). Linux calls are
// used where they exist, each with the POSIX fallback beside it
// (Fallbacks.h): O_TMPFILE (else a named temporary file), renameat2 with
// RENAME_EXCHANGE (else a hard link kept of the replaced file, then
// rename), O_PATH for a folder one may enter but not read.
#include "platform/Replacing.h"

#include "platform/Platform.h"
#include "platform/unix/Facts.h"
#include "platform/unix/Fallbacks.h"
#include "platform/unix/Rights.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

namespace zeltcrypt_tool::platform {

const size_t MostNameBytes = NAME_MAX;

void Release(Handle& handle)
{
    if (handle != NoHandle)
        close(static_cast<int>(handle));
    handle = NoHandle;
}

int OpenAt(const Place& place, Kind kind, Handle& file)
{
    const int folder = static_cast<int>(place.folder);
    const char* base = place.base.c_str();
    int fd = -1;
    if (kind == Kind::Regular) {
        fd = openat(folder, base, O_RDWR | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        if (fd < 0 && errno == EACCES)
            fd = openat(folder, base, O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    } else {
        // A FIFO waits for its reader here.
        do
            fd = openat(folder, base, O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        while (fd < 0 && errno == EINTR);
    }
    if (fd < 0)
        return errno;
    file = fd;
    return 0;
}

int Describe(Handle file, Facts& facts)
{
    struct stat info {};
    if (fstat(static_cast<int>(file), &info) != 0)
        return errno;
    const bool foreign = facts.foreign;
    const int handsOver = facts.handsOver;
    FillFacts(info, facts);
    facts.foreign = foreign;
    facts.handsOver = handsOver;
    return 0;
}

bool Names(const Place& place, const std::string& name, Handle file)
{
    struct stat named {}, held {};
    return fstatat(static_cast<int>(place.folder), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        fstat(static_cast<int>(file), &held) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

int Lock(Handle file, bool wait)
{
    for (;;) {
        if (flock(static_cast<int>(file), LOCK_EX | (wait ? 0 : LOCK_NB)) == 0)
            return 0;
        if (errno != EINTR)
            return errno;
    }
}

int ReadFromStart(Handle file, int& fd)
{
    const int held = static_cast<int>(file);
    if ((fcntl(held, F_GETFL) & O_ACCMODE) == O_WRONLY)
        return EACCES;
    fd = fcntl(held, F_DUPFD_CLOEXEC, 0);
    if (fd < 0 || lseek(fd, 0, SEEK_SET) != 0) {
        const int error = errno;
        if (fd >= 0)
            close(fd);
        fd = -1;
        return error;
    }
    return 0;
}

int WriteInto(Handle file, const char* bytes, size_t size)
{
    return WriteAll(static_cast<int>(file), bytes, size) ? 0 : errno;
}

int CopyInto(Handle file, int from)
{
    return CopyFromStart(from, static_cast<int>(file)) ? 0 : errno;
}

int CreateBeside(const Place& place, const std::string& name, Rights rights, Handle model, Temporary& temporary)
{
    const int folder = static_cast<int>(place.folder);
    temporary = Temporary{};
    // No name until it is complete, so that no end of the tool, a crash
    // included, leaves a file of passwords behind.
    int fd = -1;
#ifdef O_TMPFILE
    fd = openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#endif
    temporary.named = fd < 0;
    temporary.goesOnClose = fd >= 0;
    if (fd < 0)  // a file system or a kernel without it
        fd = openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    temporary.file = fd;
    // Created for its owner alone, as a file of passwords or a key must be,
    // and given what the replaced file had before it holds a byte.
    const int error = GiveRights(fd, rights, static_cast<int>(model));
    if (error) {
        Release(temporary.file);
        if (temporary.named)
            unlinkat(folder, name.c_str(), 0);
        temporary = Temporary{};
    }
    return error;
}

int Append(const Temporary& temporary, const char* bytes, size_t size)
{
    return WriteAll(static_cast<int>(temporary.file), bytes, size) ? 0 : errno;
}

int Sync(const Temporary& temporary)
{
    return fsync(static_cast<int>(temporary.file)) == 0 ? 0 : errno;
}

int Name(const Place& place, Temporary& temporary, const std::string& name)
{
    const int folder = static_cast<int>(place.folder);
    if (!temporary.named) {
        const int fd = static_cast<int>(temporary.file);
        // AT_EMPTY_PATH needs a capability; the descriptor's name in /proc
        // does not.
        int linked = linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH);
        if (linked != 0 && errno != EEXIST) {
            const std::string self = "/proc/self/fd/" + std::to_string(fd);
            linked = linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW);
        }
        if (linked != 0)
            return errno;
    }
    const int closed = close(static_cast<int>(temporary.file));
    temporary.file = NoHandle;
    temporary.named = true;
    temporary.goesOnClose = false;
    return closed == 0 ? 0 : errno;
}

int SwapIn(const Place& place, const std::string& temporary, std::string& backup, bool)
{
    const int folder = static_cast<int>(place.folder);
    const char* base = place.base.c_str();
    if (renameat2(folder, temporary.c_str(), folder, base, RENAME_EXCHANGE) == 0) {
        backup = temporary;
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    // A file system that cannot swap (NFS, many FUSE ones): the replaced
    // file keeps a second name first, so that it can be put back.
    if (linkat(folder, base, folder, backup.c_str(), 0) != 0)
        return errno == EEXIST ? EEXIST : ErrorCannotKeep;
    if (renameat(folder, temporary.c_str(), folder, base) != 0) {
        const int error = errno;
        unlinkat(folder, backup.c_str(), 0);
        return error;
    }
    return 0;
}

int Rename(const Place& place, const std::string& from, const std::string& to, bool noReplace)
{
    const int folder = static_cast<int>(place.folder);
    if (!noReplace)
        return renameat(folder, from.c_str(), folder, to.c_str()) == 0 ? 0 : errno;
    if (renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    // Where the file system cannot refuse to replace otherwise.
    if (linkat(folder, from.c_str(), folder, to.c_str(), 0) != 0)
        return errno;
    unlinkat(folder, from.c_str(), 0);
    return 0;
}

int Remove(const Place& place, const std::string& name)
{
    return unlinkat(static_cast<int>(place.folder), name.c_str(), 0) == 0 ? 0 : errno;
}

int SyncFolder(const Place& place)
{
    // The folder is held as a path only (O_PATH), which cannot be synced.
    const int fd = openat(static_cast<int>(place.folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int synced = fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    close(fd);
    return synced;
}

}  // namespace zeltcrypt_tool::platform
