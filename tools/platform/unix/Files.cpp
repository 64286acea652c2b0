/*
 * Answers questions about files by name or descriptor through stat and fstat, opens and reads
 * them, and copies one descriptor's content into another. Failures come back as plain values such
 * as -1, false or an empty result, so a caller that wants the reason must take errno before its
 * next system call; SystemReason puts it into words. Descriptors from OpenForReading and
 * CreateScratchFile belong to the caller, to be ended with CloseDescriptor.
 */
#include "platform/FileSystem.h"

#include "platform/Platform.h"
#include "platform/Secret.h"

#include <fcntl.h>
#include <sys/stat.h>
#if defined(__linux__)
#include <sys/sendfile.h>
#endif
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace zeltcrypt_tool::platform {
namespace {

// Folders and devices such as /dev/null or a terminal get the default id, as a failed stat does.
FileId IdOfStat(const struct stat& info)
{
    FileId id;
    if (S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) {
        id.known = true;
        id.volume = static_cast<uint64_t>(info.st_dev);
        id.index = static_cast<uint64_t>(info.st_ino);
    }
    return id;
}

}  // namespace

std::string SystemReason(int error)
{
    return error >= 0 ? std::strerror(error) : "";
}

FileId IdOfFile(const std::string& name)
{
    struct stat info {};
    return stat(name.c_str(), &info) == 0 ? IdOfStat(info) : FileId{};
}

FileId IdOfDescriptor(int fd)
{
    struct stat info {};
    return fstat(fd, &info) == 0 ? IdOfStat(info) : FileId{};
}

bool IsRegularFile(const std::string& name)
{
    struct stat info {};
    return stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsRegularDescriptor(int fd)
{
    struct stat info {};
    return fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

int DescriptorOfName(const std::string& name)
{
    const struct {
        const char* name;
        int fd;
    } standard[] = {{"/dev/stdin", 0}, {"/dev/stdout", 1}, {"/dev/stderr", 2}};
    for (const auto& known : standard)
        if (name == known.name)
            return known.fd;
    // At most eight digits pass, so atoi cannot overflow: "/dev/fd/12" gives 12, while nine digits
    // or "/dev/fd/1x" give -1. Whether the descriptor is open is not checked.
    for (const std::string start : {"/dev/fd/", "/proc/self/fd/"}) {
        if (name.compare(0, start.size(), start) == 0 && name.size() > start.size() &&
            name.size() < start.size() + 9 && name.find_first_not_of("0123456789", start.size()) == std::string::npos)
            return std::atoi(name.c_str() + start.size());
    }
    return -1;
}

int OpenForReading(const std::string& name, bool waitForWriter)
{
    if (waitForWriter)
        return open(name.c_str(), O_RDONLY | O_CLOEXEC);
    // Opened without waiting for a FIFO's writer; read as any file after.
    const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // Left non-blocking, an empty FIFO with a writer would fail reads with EAGAIN, which ReadSome
    // returns as an error.
    if (fd >= 0)
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

long ReadSome(int fd, char* into, size_t size)
{
    for (;;) {
        const ssize_t got = read(fd, into, size);
        if (got >= 0 || errno != EINTR)
            return static_cast<long>(got);
    }
}

void CloseDescriptor(int fd)
{
    close(fd);
}

int CreateScratchFile()
{
    const char* folder = std::getenv("TMPDIR");
    if (!folder || !*folder)
        folder = "/tmp";
#ifdef O_TMPFILE
    // O_EXCL: it can never be given a name.
    const int fd = open(folder, O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
#endif
    // Reached also where the folder's file system refuses O_TMPFILE. The name is removed at once,
    // so the storage goes with the last descriptor.
    std::string path = std::string(folder) + "/zeltcrypt-XXXXXX";
    const int named = mkostemp(&path[0], O_CLOEXEC);  // mode 600
    if (named >= 0 && unlink(path.c_str()) != 0) {
        const int error = errno;
        close(named);
        errno = error;
        return -1;
    }
    return named;
}

// Reads at explicit offsets, so the position of from neither matters nor moves; to is written from
// its current position on.
bool CopyFromStart(int from, int to)
{
    off_t at = 0;
#if defined(__linux__)
    for (;;) {
        // One call may send less than asked; it advances at, and the loop goes on until 0 marks
        // the end.
        const ssize_t sent = sendfile(to, from, &at, 1 << 30);
        if (sent == 0)
            return true;
        if (sent > 0 || errno == EINTR)
            continue;
        // What sendfile cannot write into it refuses before its first byte;
        // those are written the plain way.
        if (at != 0 || (errno != EINVAL && errno != ENOSYS))
            return false;
        break;
    }
#endif
    constexpr size_t Part = 1 << 20;
    SecretBuffer part;  // the bytes may be passwords
    char* const bytes = part.MakeRoom(Part);
    for (;;) {
        const ssize_t got = pread(from, bytes, Part, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got == 0;
        at += got;
        if (!WriteAll(to, bytes, static_cast<size_t>(got)))
            return false;
    }
}

// Mode 0640 is reported, as 0640 & 077 is 040; 0600 gives nothing, and neither does a file that
// stat cannot reach.
std::optional<OtherReaders> OtherReadersOf(const std::string& name)
{
    struct stat info {};
    if (stat(name.c_str(), &info) != 0 || (info.st_mode & 077) == 0)
        return std::nullopt;
    return OtherReaders{static_cast<unsigned>(info.st_mode & 07777), ""};
}

// Files of root do not count as another's.
bool BelongsToAnother(const std::string& name)
{
    struct stat info {};
    return stat(name.c_str(), &info) == 0 && info.st_uid != geteuid() && info.st_uid != 0;
}

}  // namespace zeltcrypt_tool::platform
