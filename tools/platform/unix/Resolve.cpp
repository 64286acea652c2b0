// A name resolved one part at a time for writing, holding each folder on
// the way: the rule of a shared sticky folder is applied to every part,
// the last one and every link that leads to it.
#include "platform/Replacing.h"

#include "platform/unix/Facts.h"
#include "platform/unix/Fallbacks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <deque>
#include <vector>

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

}  // namespace

std::string Place::PathOf(const std::string& name) const
{
    return folderPath == "." ? name : folderPath == "/" ? "/" + name : folderPath + "/" + name;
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

}  // namespace zeltcrypt_tool::platform
