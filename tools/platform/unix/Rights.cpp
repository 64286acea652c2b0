// Who may read a new file on POSIX systems: its mode, access list and
// extended attributes (Rights.h).
#include "platform/unix/Rights.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#if ZELTCRYPT_HAVE_LIBACL
#include <acl/libacl.h>
#include <sys/acl.h>
#endif

#include <cerrno>
#include <cstring>
#include <vector>

namespace zeltcrypt_tool::platform {
namespace {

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

int GiveRights(int fd, Rights rights, int model)
{
    struct stat replaced {};
    const bool existed = model >= 0 && fstat(model, &replaced) == 0;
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
        error = CopyAccessList(model, fd, mode);
    else if (!error && rights != Rights::Default)
        error = DropInheritedList(fd, mode);
    if (!error && existed && rights == Rights::Kept)
        error = CopyAttributes(model, fd);
    return error;
}

}  // namespace zeltcrypt_tool::platform
