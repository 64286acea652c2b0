// The primitives of replacing a file on POSIX systems. Linux calls are
// used where they exist, each with the POSIX fallback beside it:
// O_TMPFILE (else a named temporary file), renameat2 with RENAME_EXCHANGE
// (else a hard link kept of the replaced file, then rename), O_PATH for a
// folder one may enter but not read.
#include "platform/Replacing.h"

#include "platform/Platform.h"

#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#if ZELTCRYPT_HAVE_LIBACL
#include <acl/libacl.h>
#include <sys/acl.h>
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <vector>

// Beyond Linux: a folder held for reading, and no swap, no refusal to
// replace and no nameless file; the fallbacks below serve.
#ifndef O_PATH
#define O_PATH O_RDONLY
#endif
#ifndef AT_EMPTY_PATH
#define AT_EMPTY_PATH 0
#endif
#ifndef RENAME_EXCHANGE
#define RENAME_NOREPLACE (1 << 0)
#define RENAME_EXCHANGE (1 << 1)
static int renameat2(int, const char*, int, const char*, unsigned)
{
    errno = ENOSYS;
    return -1;
}
#endif

namespace zeltcrypt_tool::platform {
namespace {

constexpr int MostLinks = 40;  // as the kernel's own limit for one lookup

// A folder that others may write and only owners may delete from, as /tmp:
// the rules of the kernel's protected_symlinks and protected_regular hold
// there for every kind of file, whatever the system's settings, since a
// link or a file that another user placed is what an attack would look like.
bool IsShared(const struct stat& folder)
{
    return (folder.st_mode & S_ISVTX) && (folder.st_mode & (S_IWGRP | S_IWOTH));
}

bool IsOwnedHere(uid_t owner, const struct stat& folder)
{
    return owner == geteuid() || owner == folder.st_uid;
}

bool IsOneOfMyGroups(gid_t group)
{
    if (group == getegid())
        return true;
    const int count = getgroups(0, nullptr);
    std::vector<gid_t> groups(count > 0 ? static_cast<size_t>(count) : 0);
    const int got = getgroups(count, groups.data());
    return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

Kind KindOf(const struct stat& info)
{
    return S_ISREG(info.st_mode) ? Kind::Regular : S_ISDIR(info.st_mode) ? Kind::Folder : Kind::Other;
}

void FillFacts(const struct stat& info, Facts& facts)
{
    facts.kind = KindOf(info);
    facts.id = FileId{true, static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
    facts.links = static_cast<unsigned long>(info.st_nlink);
    facts.size = static_cast<uint64_t>(info.st_size);
    facts.modified = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    facts.changed = static_cast<int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    facts.pipe = S_ISFIFO(info.st_mode);
}

// Where the file's owner and group could not stay for this caller, as cp
// would give the replacement the caller's own. A folder that gives its
// group to new files gives it to the new one.
int HandsOver(const struct stat& entry, const struct stat& folder)
{
    if (geteuid() == 0)
        return 0;
    if (entry.st_uid != geteuid())
        return ErrorOtherOwner;
    const bool groupGiven = (folder.st_mode & S_ISGID) && folder.st_gid == entry.st_gid;
    return IsOneOfMyGroups(entry.st_gid) || groupGiven ? 0 : ErrorOtherGroup;
}

std::deque<std::string> PartsOf(const std::string& path)
{
    std::deque<std::string> parts;
    for (size_t at = 0; at <= path.size();) {
        const size_t slash = std::min(path.find('/', at), path.size());
        if (slash > at)
            parts.push_back(path.substr(at, slash - at));
        at = slash + 1;
    }
    return parts;
}

int OpenFolder(const char* path)
{
    return open(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// The root is reached by its name, "/" and a part, and held only where a
// file is to be made in it: an emulator's root (qemu -L) stands in for a
// name of "/" alone, but not for the names below it.
constexpr int Root = -100;

struct Under {
    int folder;
    std::string name;
};

Under At(int folder, const std::string& part)
{
    return folder == Root ? Under{AT_FDCWD, "/" + part} : Under{folder, part};
}

int StatFolder(int folder, struct stat& info)
{
    return folder == Root ? stat("/", &info) : fstat(folder, &info);
}

void CloseFolder(int folder)
{
    if (folder >= 0)
        close(folder);
}

#if ZELTCRYPT_HAVE_LIBACL
bool IsAccessList(const char* name)
{
    return std::strncmp(name, "system.posix_acl_", 17) == 0;
}

// The file's own access list, and no more: a list that says no more than
// the mode is set as the mode, which also removes what the new file took
// from its folder's default list.
int CopyAccessList(int from, int to, mode_t mode)
{
    const acl_t list = acl_get_fd(from);
    if (!list)
        return errno == ENOTSUP || errno == ENOSYS ? 0 : errno;  // a file system without them
    int error = 0;
    if (acl_equiv_mode(list, nullptr) == 0) {
        const acl_t plain = acl_from_mode(mode);
        if (plain && acl_set_fd(to, plain) != 0 && errno != ENOTSUP)
            error = errno;
        if (plain)
            acl_free(plain);
    } else if (acl_set_fd(to, list) != 0) {
        error = errno;
    }
    acl_free(list);
    return error;
}

// A new file with no more than its mode says, whatever its folder's
// default list gave it.
int DropInheritedList(int to, mode_t mode)
{
    const acl_t plain = acl_from_mode(mode);
    if (!plain)
        return errno;
    const int error = acl_set_fd(to, plain) == 0 || errno == ENOTSUP || errno == ENOSYS ? 0 : errno;
    acl_free(plain);
    return error;
}
#else
// Without libacl the access list is carried as the attribute it is stored
// in, and one inherited is taken out the same way.
bool IsAccessList(const char*)
{
    return false;
}

int CopyAccessList(int, int to, mode_t)
{
    fremovexattr(to, "system.posix_acl_access");
    return 0;
}

int DropInheritedList(int to, mode_t)
{
    fremovexattr(to, "system.posix_acl_access");
    return 0;
}
#endif

// Every extended attribute the caller may read; what cannot be set again
// fails the run rather than being dropped.
int CopyAttributes(int from, int to)
{
    const ssize_t size = flistxattr(from, nullptr, 0);
    if (size <= 0)
        return size == 0 || errno == ENOTSUP ? 0 : errno;
    std::vector<char> names(static_cast<size_t>(size));
    const ssize_t listed = flistxattr(from, names.data(), names.size());
    for (ssize_t at = 0; listed > 0 && at < listed; at += static_cast<ssize_t>(std::strlen(&names[at])) + 1) {
        const char* name = &names[static_cast<size_t>(at)];
        if (IsAccessList(name))
            continue;
        const ssize_t length = fgetxattr(from, name, nullptr, 0);
        std::vector<char> value(length > 0 ? static_cast<size_t>(length) : 0);
        if (length < 0 || fgetxattr(from, name, value.data(), value.size()) != length ||
            fsetxattr(to, name, value.data(), value.size(), 0) != 0)
            return ErrorAttribute;
    }
    return 0;
}

// What a file system without owners or modes (FAT, some FUSE) refuses to
// set is what it cannot keep anyway, as cp finds there.
bool Unsupported(int error)
{
    return error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

}  // namespace

const size_t MostNameBytes = NAME_MAX;

std::string Place::PathOf(const std::string& name) const
{
    return folderPath == "." ? name : folderPath == "/" ? "/" + name : folderPath + "/" + name;
}

void Release(Handle& handle)
{
    if (handle != NoHandle)
        close(static_cast<int>(handle));
    handle = NoHandle;
}

void Release(Place& place)
{
    Release(place.folder);
    place = Place{};
}

int Resolve(const std::string& name, Place& place, Facts& facts)
{
    place = Place{};
    facts = Facts{};
    std::deque<std::string> rest = PartsOf(name);
    if (rest.empty() || name.back() == '/' || rest.back() == "." || rest.back() == "..")
        return EISDIR;
    const bool absolute = name[0] == '/';
    int folder = absolute ? Root : OpenFolder(".");
    std::string folderPath = absolute ? "/" : ".";
    int links = 0;
    const auto fail = [&](int error) {
        CloseFolder(folder);
        return error;
    };
    // A file made in the root needs it held after all.
    const auto held = [&] {
        if (folder == Root)
            folder = OpenFolder("/");
        return folder;
    };
    while (!rest.empty()) {
        if (folder < 0 && folder != Root)
            return errno;
        const std::string part = rest.front();
        rest.pop_front();
        if (part == ".")
            continue;
        const Under at = At(folder, part);
        struct stat here {}, entry {};
        if (StatFolder(folder, here) != 0)
            return fail(errno);
        if (fstatat(at.folder, at.name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT || !rest.empty())
                return fail(errno);
            place.folder = held();
            place.folderPath = folderPath;
            place.base = part;
            return 0;  // a new file
        }
        if (S_ISLNK(entry.st_mode)) {
            if (IsShared(here) && !IsOwnedHere(entry.st_uid, here))
                return fail(ErrorForeignLink);
            if (++links > MostLinks)
                return fail(ELOOP);
            std::string target(PATH_MAX, '\0');
            const ssize_t length = readlinkat(at.folder, at.name.c_str(), target.data(), target.size());
            if (length <= 0)
                return fail(length == 0 ? ENOENT : errno);
            target.resize(static_cast<size_t>(length));
            if (rest.empty())
                place.throughLink = true;
            std::deque<std::string> parts = PartsOf(target);
            if (target.back() == '/' || parts.empty() || parts.back() == "." || parts.back() == "..")
                parts.push_back(".");  // names a folder, whatever follows
            rest.insert(rest.begin(), parts.begin(), parts.end());
            if (target[0] == '/') {
                CloseFolder(folder);
                folder = Root;
                folderPath = "/";
            }
            continue;
        }
        if (rest.empty()) {
            place.folder = held();
            place.folderPath = folderPath;
            place.base = part;
            FillFacts(entry, facts);
            facts.foreign = IsShared(here) && !IsOwnedHere(entry.st_uid, here);
            facts.handsOver = HandsOver(entry, here);
            return 0;
        }
        if (!S_ISDIR(entry.st_mode))
            return fail(ENOTDIR);
        const int next = openat(at.folder, at.name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat opened {};
        if (next < 0 || fstat(next, &opened) != 0 || opened.st_dev != entry.st_dev || opened.st_ino != entry.st_ino) {
            if (next >= 0)
                close(next);
            return fail(next < 0 ? errno : EAGAIN);
        }
        CloseFolder(folder);
        folder = next;
        folderPath = folderPath == "/" ? "/" + part : folderPath == "." ? part : folderPath + "/" + part;
    }
    return fail(EISDIR);  // the last part was "." after a link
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
    struct stat replaced {};
    const bool existed = model != NoHandle && fstat(static_cast<int>(model), &replaced) == 0;
    mode_t mode = 0600;
    if (rights == Rights::Kept && existed) {
        mode = replaced.st_mode & 07777;
    } else if (rights == Rights::Default) {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    int error = 0;
    if (existed && fchown(fd, replaced.st_uid, replaced.st_gid) != 0 && !Unsupported(errno))
        error = errno;
    if (!error && fchmod(fd, mode) != 0 && !Unsupported(errno))
        error = errno;
    // A new file of texts takes what any new file in the folder takes; a
    // replaced one and a file of secrets take nothing from it.
    if (!error && existed && rights == Rights::Kept)
        error = CopyAccessList(static_cast<int>(model), fd, mode);
    else if (!error && rights != Rights::Default)
        error = DropInheritedList(fd, mode);
    if (!error && existed && rights == Rights::Kept)
        error = CopyAttributes(static_cast<int>(model), fd);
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
