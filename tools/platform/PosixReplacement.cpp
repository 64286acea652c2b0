#include "platform/Replacement.h"

#include "platform/Platform.h"
#include "platform/TemporaryFiles.h"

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
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace zeltcrypt_tool::platform {
namespace {

constexpr int MostLinks = 40;  // as the kernel's own limit for one lookup

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What another writer changes. A rename changes the renamed file's ctime,
// so after the swap only the size and mtime can tell.
bool SameContent(const struct stat& a, const struct stat& b)
{
    return SameFile(a, b) && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
        a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// A folder that others may write and only owners may delete from, as /tmp:
// the rules of the kernel's protected_symlinks and protected_regular hold
// there whatever the system's settings, since a link or a file that
// another user placed is what an attack would look like.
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

void SplitPath(const std::string& path, std::string& folder, std::string& base)
{
    const size_t slash = path.rfind('/');
    folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    base = slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string RandomName(const std::string& base)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bits[6] = {};
    FillRandom(bits, sizeof bits);
    std::string suffix;
    for (unsigned char bit : bits)
        suffix += letters[bit % 62];
    // No room for a suffix: a short name in the same folder.
    return base.size() + 1 + suffix.size() <= NAME_MAX ? base + "." + suffix : ".zeltcrypt." + suffix;
}

#if ZELTCRYPT_HAVE_LIBACL
bool IsAccessList(const char* name)
{
    return std::strncmp(name, "system.posix_acl_", 17) == 0;
}

bool CopyAccessList(int from, int to)
{
    const acl_t list = acl_get_fd(from);
    if (!list)
        return errno == ENOTSUP || errno == ENOSYS;  // a file system without them
    // A list that says no more than the mode is the mode, set already.
    const bool copied = acl_equiv_mode(list, nullptr) == 0 || acl_set_fd(to, list) == 0;
    const int error = errno;
    acl_free(list);
    errno = error;
    return copied;
}
#else
// Without libacl the access list is carried as the attribute it is stored in.
bool IsAccessList(const char*)
{
    return false;
}

bool CopyAccessList(int, int)
{
    return true;
}
#endif

// Every extended attribute the caller may read; what cannot be set again
// fails the run, with the attribute named, rather than being dropped.
bool CopyAttributes(int from, int to, Failure& why)
{
    const ssize_t size = flistxattr(from, nullptr, 0);
    if (size <= 0)
        return size == 0 || errno == ENOTSUP;
    std::vector<char> names(static_cast<size_t>(size));
    const ssize_t listed = flistxattr(from, names.data(), names.size());
    for (ssize_t at = 0; listed > 0 && at < listed; at += static_cast<ssize_t>(std::strlen(&names[at])) + 1) {
        const char* name = &names[static_cast<size_t>(at)];
        if (IsAccessList(name))
            continue;
        const ssize_t length = fgetxattr(from, name, nullptr, 0);
        std::vector<char> value(length > 0 ? static_cast<size_t>(length) : 0);
        if (length < 0 || fgetxattr(from, name, value.data(), value.size()) != length ||
            fsetxattr(to, name, value.data(), value.size(), 0) != 0) {
            why = {errno, std::string("(its extended attribute ") + name + " could not be kept)"};
            return false;
        }
    }
    return true;
}

}  // namespace

struct Replacement::State {
    Reached reached = Reached::NewFile;
    int folder = -1, held = -1, target = -1;
    std::string folderPath, base, temporary;  // temporary: a name in folder
    std::string aside;                        // where a replaced file stays that could not be put back
    struct stat info {};                      // the held file when it was opened
    bool committed = false, undoable = true;

    void Close()
    {
        for (int* fd : {&held, &folder})
            if (*fd >= 0)
                close(std::exchange(*fd, -1));
    }
    std::string TemporaryPath() const { return folderPath + "/" + temporary; }
    void Forget()
    {
        UnlistTemporary(TemporaryPath());
        temporary.clear();
    }
    ~State()
    {
        if (!temporary.empty()) {
            unlinkat(folder, temporary.c_str(), 0);
            Forget();
        }
        Close();
    }
};

Replacement::Replacement() : m_state(std::make_unique<State>()) {}
Replacement::~Replacement() = default;

Replacement::Reached Replacement::What() const
{
    return m_state->reached;
}

unsigned long Replacement::Links() const
{
    return m_state->reached == Reached::File ? static_cast<unsigned long>(m_state->info.st_nlink) : 1;
}

FileId Replacement::Id() const
{
    State& s = *m_state;
    if (s.reached == Reached::Descriptor)
        return IdOfDescriptor(s.target);
    if (s.reached == Reached::File)
        return IdOfDescriptor(s.held);
    struct stat info {};
    if (s.reached == Reached::Special && fstatat(s.folder, s.base.c_str(), &info, 0) == 0 && S_ISFIFO(info.st_mode))
        return FileId{true, static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
    return FileId{};
}

Replacement::Opened Replacement::Open(const std::string& name, bool wait, Failure& why)
{
    State& s = *m_state;
    // The tool's own descriptors are written into as they are, never replaced.
    if ((s.target = DescriptorOfName(name)) >= 0) {
        s.reached = Reached::Descriptor;
        return Opened::Yes;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        s.Close();
        std::string path = name;
        bool throughLink = false;
        struct stat folder {}, entry {};
        for (int links = 0;; ++links) {
            if (links > MostLinks) {
                why.error = ELOOP;
                return Opened::No;
            }
            SplitPath(path, s.folderPath, s.base);
            if (s.base.empty() || s.base == "." || s.base == "..") {
                why.error = EISDIR;
                return Opened::No;
            }
            if (s.folder >= 0)
                close(s.folder);
            s.folder = open(s.folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (s.folder < 0 && errno == EACCES)  // a folder one may write but not list
                s.folder = open(s.folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (s.folder < 0 || fstat(s.folder, &folder) != 0) {
                why.error = errno;
                return Opened::No;
            }
            if (fstatat(s.folder, s.base.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno != ENOENT) {
                    why.error = errno;
                    return Opened::No;
                }
                if (throughLink) {
                    why.words = "not writing through a symbolic link to a missing file";
                    return Opened::No;
                }
                s.reached = Reached::NewFile;
                return Opened::Yes;
            }
            if (!S_ISLNK(entry.st_mode))
                break;
            if (IsShared(folder) && !IsOwnedHere(entry.st_uid, folder)) {
                why.words = "a symbolic link of another user in a folder that others may write; not followed";
                return Opened::No;
            }
            std::string target(PATH_MAX, '\0');
            const ssize_t length = readlinkat(s.folder, s.base.c_str(), target.data(), target.size());
            if (length < 0) {
                why.error = errno;
                return Opened::No;
            }
            target.resize(static_cast<size_t>(length));
            path = target[0] == '/' ? target : s.folderPath + "/" + target;
            throughLink = true;
        }
        if (S_ISDIR(entry.st_mode)) {
            why.error = EISDIR;
            return Opened::No;
        }
        if (!S_ISREG(entry.st_mode)) {
            s.reached = Reached::Special;
            return Opened::Yes;
        }
        if (IsShared(folder) && !IsOwnedHere(entry.st_uid, folder)) {
            why.words = "another user's file in a folder that others may write; not written into";
            return Opened::No;
        }
        // The file's owner and group stay; a file that would become the
        // caller's, as cp would make it, is refused instead.
        if (geteuid() != 0 && entry.st_uid != geteuid()) {
            why.words = "the file belongs to another user; replacing it would make it yours";
            return Opened::No;
        }
        // A folder that gives its group to new files gives it to the new one.
        const bool groupGiven = (folder.st_mode & S_ISGID) && folder.st_gid == entry.st_gid;
        if (geteuid() != 0 && !IsOneOfMyGroups(entry.st_gid) && !groupGiven) {
            why.words = "the file's group is not one of yours; replacing it would change its group";
            return Opened::No;
        }
        // Opened for writing, so that a file the caller may not write (its
        // mode, its access list, an immutable or append-only file) is
        // refused now, before anything is replaced.
        s.held = openat(s.folder, s.base.c_str(), O_RDWR | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        if (s.held < 0 && errno == EACCES)
            s.held = openat(s.folder, s.base.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        if (s.held < 0 && errno != ELOOP) {
            why.error = errno;
            return Opened::No;
        }
        if (s.held < 0 || fstat(s.held, &s.info) != 0 || !SameFile(s.info, entry))
            continue;  // the name changed in between: looked up again
        int locked = flock(s.held, LOCK_EX | LOCK_NB);
        if (locked != 0 && errno == EWOULDBLOCK) {
            if (!wait)
                return Opened::Busy;
            while ((locked = flock(s.held, LOCK_EX)) != 0 && errno == EINTR) {
            }
        }
        if (locked != 0) {
            why.error = errno;
            return Opened::No;
        }
        // A run that held the lock may have replaced the file meanwhile.
        struct stat now {};
        if (fstatat(s.folder, s.base.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(now, s.info) ||
            fstat(s.held, &s.info) != 0)
            continue;
        s.reached = Reached::File;
        return Opened::Yes;
    }
    why.error = EAGAIN;
    return Opened::No;
}

int Replacement::OpenHeldForReading(Failure& why)
{
    State& s = *m_state;
    if ((fcntl(s.held, F_GETFL) & O_ACCMODE) == O_WRONLY) {
        why.error = EACCES;
        return -1;
    }
    const int fd = fcntl(s.held, F_DUPFD_CLOEXEC, 0);
    if (fd < 0 || lseek(fd, 0, SEEK_SET) != 0) {
        why.error = errno;
        if (fd >= 0)
            close(fd);
        return -1;
    }
    return fd;
}

bool Replacement::Write(const char* bytes, size_t size, Rights rights, Failure& why)
{
    State& s = *m_state;
    if (s.reached == Reached::Descriptor || s.reached == Reached::Special) {
        // A FIFO waits for its reader here.
        const int fd = s.reached == Reached::Descriptor
            ? s.target
            : openat(s.folder, s.base.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        bool ok = fd >= 0 && WriteAll(fd, bytes, size);
        why.error = errno;
        if (fd >= 0 && s.reached == Reached::Special && close(fd) != 0 && ok) {
            ok = false;
            why.error = errno;
        }
        return ok;
    }
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        const TemporariesHeld held;
        s.temporary = RandomName(s.base);
        fd = openat(s.folder, s.temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
            held.List(s.TemporaryPath());
        else if (errno != EEXIST)
            break;
    }
    if (fd < 0) {
        why.error = errno;
        s.temporary.clear();
        return false;
    }
    // Created for its owner alone, as a file of passwords or a key must be,
    // and given what the replaced file had before it holds a byte.
    const bool existed = s.reached == Reached::File;
    mode_t mode = 0600;
    if (rights == Rights::Kept)
        mode = s.info.st_mode & 07777;
    else if (rights == Rights::Default) {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = (!existed || fchown(fd, s.info.st_uid, s.info.st_gid) == 0) && fchmod(fd, mode) == 0;
    if (ok && existed && rights == Rights::Kept)
        ok = CopyAccessList(s.held, fd) && CopyAttributes(s.held, fd, why);
    ok = ok && WriteAll(fd, bytes, size) && fsync(fd) == 0;
    if (!ok && !why.error)
        why.error = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        why.error = errno;
    }
    if (!ok) {
        unlinkat(s.folder, s.temporary.c_str(), 0);
        s.Forget();
    }
    return ok;
}

bool Replacement::Commit(Failure& why)
{
    State& s = *m_state;
    if (s.reached == Reached::Descriptor || s.reached == Reached::Special)
        return true;
    const char* const temporary = s.temporary.c_str();
    const char* const base = s.base.c_str();
    if (s.reached == Reached::NewFile) {
        int moved = renameat2(s.folder, temporary, s.folder, base, RENAME_NOREPLACE);
        if (moved != 0 && errno == EINVAL && (moved = linkat(s.folder, temporary, s.folder, base, 0)) == 0)
            unlinkat(s.folder, temporary, 0);  // where the file system cannot refuse to replace otherwise
        if (moved != 0) {
            why = errno == EEXIST ? Failure{0, "a file of that name appeared meanwhile; it was left as it is"}
                                  : Failure{errno, ""};
            return false;
        }
        s.committed = true;
        return true;
    }
    const Failure changed{0, "the file changed while it was being converted; it was left as it is now"};
    struct stat named {}, held {};
    if (fstatat(s.folder, base, &named, AT_SYMLINK_NOFOLLOW) != 0 || fstat(s.held, &held) != 0 ||
        !SameFile(named, s.info) || !SameContent(held, s.info) || held.st_ctim.tv_nsec != s.info.st_ctim.tv_nsec ||
        held.st_ctim.tv_sec != s.info.st_ctim.tv_sec) {
        why = changed;
        return false;
    }
    if (renameat2(s.folder, temporary, s.folder, base, RENAME_EXCHANGE) != 0) {
        if (errno != EINVAL && errno != ENOSYS) {
            why.error = errno;
            return false;
        }
        // A file system that cannot swap: renamed over, for good.
        if (renameat(s.folder, temporary, s.folder, base) != 0) {
            why.error = errno;
            return false;
        }
        s.Forget();
        s.undoable = false;
        s.committed = true;
        return true;
    }
    // Another writer may have written into the file since it was checked,
    // or while it was being swapped out.
    struct stat aside {};
    if (fstatat(s.folder, temporary, &aside, AT_SYMLINK_NOFOLLOW) != 0 || fstat(s.held, &held) != 0 ||
        !SameFile(aside, s.info) || !SameContent(held, s.info)) {
        renameat2(s.folder, temporary, s.folder, base, RENAME_EXCHANGE);
        why = changed;
        return false;
    }
    s.committed = true;
    return true;
}

bool Replacement::Undo(Failure& why)
{
    State& s = *m_state;
    if (!s.committed)
        return true;
    const bool back = s.reached == Reached::NewFile
        ? renameat(s.folder, s.base.c_str(), s.folder, s.temporary.c_str()) == 0
        : s.undoable && renameat2(s.folder, s.temporary.c_str(), s.folder, s.base.c_str(), RENAME_EXCHANGE) == 0;
    if (!back) {
        why = s.undoable ? Failure{errno, ""} : Failure{0, "its file system cannot swap files, so it stays replaced"};
        if (s.reached == Reached::File && !s.temporary.empty()) {
            s.aside = s.TemporaryPath();  // kept: it is the only copy of what the file held
            s.Forget();
        }
        return false;
    }
    s.committed = false;
    return true;
}

void Replacement::Finish()
{
    State& s = *m_state;
    if (!s.committed)
        return;
    if (s.reached == Reached::File && !s.temporary.empty())
        unlinkat(s.folder, s.temporary.c_str(), 0);
    if (!s.temporary.empty())
        s.Forget();
    fsync(s.folder);  // the rename on the disk too
}

std::string Replacement::Aside() const
{
    return m_state->aside;
}

}  // namespace zeltcrypt_tool::platform
