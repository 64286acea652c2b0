#include "Output.h"

#include "Messages.h"
#include "platform/TemporaryFiles.h"
#include "platform/Platform.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <string>

#if defined(_WIN32)
#include "platform/Wide.h"

#include <io.h>
#include <sddl.h>
#else
#include <sys/file.h>
#include <unistd.h>
#endif

namespace zeltcrypt_tool {
namespace {

// Closes fd after a write that went well or not; the first failure ends
// the run as "NAME: reason".
void CloseOrFail(int fd, bool wrote, const std::string& name)
{
    int error = errno;
#if defined(_WIN32)
    const bool closed = _close(fd) == 0;
#else
    const bool closed = close(fd) == 0;
#endif
    if (wrote && closed)
        return;
    if (wrote)
        error = errno;
    FailWithErrno(name, error);
}

#if defined(_WIN32)

// The reasons that reads give through the C library are given in the same
// words for writes; the rest in the system's.
std::string WindowsReason(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return std::strerror(ENOENT);
    case ERROR_ACCESS_DENIED: return std::strerror(EACCES);
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return ReasonFor(platform::ErrorInUse);
    case ERROR_CANT_RESOLVE_FILENAME: return ReasonFor(ELOOP);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return std::strerror(ENOSPC);
    default: break;
    }
    char text[512] = "";
    if (!FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                        sizeof text, nullptr))
        return "error " + std::to_string(error);
    std::string reason = text;
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.'))
        reason.pop_back();
    return reason;
}

// The file's identity, size and time of last change, to see whether another
// run replaced or changed it meanwhile.
bool Describe(const std::string& path, FileId& id, long long& size, long long& modified, DWORD& links)
{
    const HANDLE file = CreateFileW(platform::Widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    if (!ok)
        return false;
    id.known = true;
    id.volume = info.dwVolumeSerialNumber;
    id.index = static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    size = static_cast<long long>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
    modified = static_cast<long long>(info.ftLastWriteTime.dwHighDateTime) << 32 | info.ftLastWriteTime.dwLowDateTime;
    links = info.nNumberOfLinks;
    return true;
}

#else

// mkstemp(pattern), the name listed with no signal in between; the
// descriptor, or -1 with errno set.
int CreateListedTemporary(std::string& pattern)
{
    platform::TemporariesHeld held;
    const int fd = mkstemp(pattern.data());
    if (fd >= 0)
        held.List(pattern);
    return fd;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

// Opens and locks the file at path, as it is once the lock is granted.
int LockFile(const std::string& path, struct stat& info)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            return -1;
        int locked;
        while ((locked = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        struct stat named {};
        if (locked == 0 && fstat(fd, &info) == 0 && stat(path.c_str(), &named) == 0 &&
            named.st_dev == info.st_dev && named.st_ino == info.st_ino)
            return fd;
        const int error = errno;
        close(fd);
        if (locked != 0) {
            errno = error;
            return -1;
        }
    }
    errno = EAGAIN;
    return -1;
}

// /dev/stdout, /dev/stderr, /dev/fd/N and /proc/self/fd/N are the tool's
// own descriptors: written into as they are, never replaced.
int DescriptorNamed(const std::string& name)
{
    if (name == "/dev/stdout")
        return STDOUT_FILENO;
    if (name == "/dev/stderr")
        return STDERR_FILENO;
    for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        const std::string start = prefix;
        if (name.compare(0, start.size(), start) == 0 && name.size() > start.size() &&
            name.find_first_not_of("0123456789", start.size()) == std::string::npos)
            return std::atoi(name.c_str() + start.size());
    }
    return -1;
}

#endif

}  // namespace

Output::Output(std::string name, Kind kind) : m_name(std::move(name)), m_kind(kind) {}

Output::~Output()
{
    if (!m_temporary.empty()) {
#if defined(_WIN32)
        DeleteFileW(platform::Widen(m_temporary).c_str());
#else
        std::remove(m_temporary.c_str());
#endif
        platform::UnlistTemporary(m_temporary);
    }
#if !defined(_WIN32)
    if (m_lock >= 0)
        close(m_lock);
#endif
}

void Output::Prepare()
{
    if (m_name == "-") {
        m_target = Target::Descriptor;
        m_descriptor = 1;
        return;
    }
#if defined(_WIN32)
    m_path = m_name;
    const DWORD attributes = GetFileAttributesW(platform::Widen(m_name).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        m_target = Target::File;  // a new file, or a name that no file can have (said on writing)
        return;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        Fail(ExitRefused, OutputName(m_name) + ": is a folder");
    // Replacing would drop the mark along with the file: said, as Explorer
    // and copy say it, rather than Windows' "Access is denied".
    if (attributes & FILE_ATTRIBUTE_READONLY)
        Fail(ExitRefused, OutputName(m_name) + ": " + ReasonFor(platform::ErrorReadOnly) +
                              " (clear it with attrib -r, or in Properties)");
    DWORD links = 1;
    if (!Describe(m_name, m_id, m_size, m_modified, links)) {
        m_target = Target::Special;  // NUL, CON and other devices
        return;
    }
#else
    if ((m_descriptor = DescriptorNamed(m_name)) >= 0) {
        m_target = Target::Descriptor;
        return;
    }
    struct stat link {};
    if (lstat(m_name.c_str(), &link) != 0) {
        m_path = m_name;  // a new file, or a folder that is missing (said on writing)
        m_target = Target::File;
        return;
    }
    char* resolved = realpath(m_name.c_str(), nullptr);
    if (!resolved)
        Fail(ExitRefused, OutputName(m_name) + ": not writing through a symbolic link to a missing file");
    m_path = resolved;
    std::free(resolved);
    struct stat info {};
    if (stat(m_path.c_str(), &info) != 0)
        FailWithErrno(OutputName(m_name), errno);
    if (S_ISDIR(info.st_mode))
        FailWithErrno(OutputName(m_name), EISDIR);
    if (!S_ISREG(info.st_mode)) {
        m_target = Target::Special;
        return;
    }
    if ((m_lock = LockFile(m_path, info)) < 0)
        FailWithErrno(OutputName(m_name), errno);
    const auto links = info.st_nlink;
    m_id = platform::IdOfDescriptor(m_lock);
    m_owner = info.st_uid;
    m_group = info.st_gid;
    m_mode = info.st_mode & 07777;
#endif
    if (links > 1)
        Fail(ExitRefused, OutputName(m_name) + " has " + std::to_string(links) + " hard links; replacing it would split them");
    m_target = Target::File;
    m_exists = true;
}

void Output::Write()
{
    if (m_target == Target::File) {
        WriteTemporary();
        return;
    }
    int fd = m_descriptor;
    if (m_target == Target::Special) {
#if defined(_WIN32)
        fd = _wopen(platform::Widen(m_path).c_str(), _O_WRONLY | _O_BINARY);
#else
        fd = open(m_path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);  // a FIFO waits for its reader here
#endif
        if (fd < 0)
            FailWithErrno(OutputName(m_name), errno);
    }
    std::fflush(stdout);
    // Standard output and error may be a console, which takes text its own way.
    const bool ok = platform::WriteAll(fd, m_buffer.Data(), m_buffer.Size());
    if (m_target == Target::Special)
        CloseOrFail(fd, ok, OutputName(m_name));
    else if (!ok)
        FailWithErrno(OutputName(m_name), errno);
}


void Output::WriteTemporary()
{
#if defined(_WIN32)
    // A new name each time, created only if no file has it.
    HANDLE file = INVALID_HANDLE_VALUE;
    DWORD error = ERROR_FILE_EXISTS;
    static unsigned counter = 0;
    // A new file of passwords grants its owner alone, with SYSTEM and the
    // Administrators as Windows' own private files do: the counterpart of
    // mode 0600. A replaced file keeps its own access list (ReplaceFile).
    SECURITY_ATTRIBUTES ownerOnly{sizeof ownerOnly, nullptr, FALSE};
    const bool private_ = ((!m_exists && m_kind == Kind::Passwords) || m_kind == Kind::Key) &&
        ConvertStringSecurityDescriptorToSecurityDescriptorA("D:P(A;;FA;;;OW)(A;;FA;;;SY)(A;;FA;;;BA)", SDDL_REVISION_1,
                                                             &ownerOnly.lpSecurityDescriptor, nullptr);
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE && error == ERROR_FILE_EXISTS; ++attempt) {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%06lx",
                      static_cast<unsigned long>((now.QuadPart ^ GetCurrentProcessId() * 2654435761u ^ ++counter) & 0xFFFFFF));
        m_temporary = m_path + suffix;
        platform::TemporariesHeld held;
        file = CreateFileW(platform::Widen(m_temporary).c_str(), GENERIC_WRITE, 0, private_ ? &ownerOnly : nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        error = file == INVALID_HANDLE_VALUE ? GetLastError() : 0;
        if (file != INVALID_HANDLE_VALUE)
            held.List(m_temporary);
    }
    if (private_)
        LocalFree(ownerOnly.lpSecurityDescriptor);
    if (file == INVALID_HANDLE_VALUE) {
        m_temporary.clear();
        Fail(ExitRefused, OutputName(m_name) + ": " + WindowsReason(error));
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), 0);
    if (fd < 0) {
        CloseHandle(file);
        FailWithErrno(OutputName(m_name), errno);
    }
    // On the disk before it replaces anything, as fsync makes sure elsewhere.
    const bool flushed =
        platform::WriteAll(fd, m_buffer.Data(), m_buffer.Size()) && (FlushFileBuffers(file) || (errno = EIO, false));
    CloseOrFail(fd, flushed, OutputName(m_name));
#else
    std::string pattern = m_path + ".XXXXXX";
    int fd = CreateListedTemporary(pattern);
    if (fd < 0 && errno == ENAMETOOLONG)  // no room for a suffix: a short name in the same folder
        fd = CreateListedTemporary(pattern = FolderOf(m_path) + "/.zeltcrypt.XXXXXX");
    if (fd < 0)
        FailWithErrno(OutputName(m_name), errno);
    m_temporary = pattern;
    // mkstemp creates the file for its owner alone, as a file of passwords
    // or a key must be. A replaced file keeps its owner, group (where the
    // tool may give them) and mode, but a key, which stays its owner's
    // alone; a new file of texts gets the mode any new file would have.
    mode_t mode = 0600;
    if (m_exists) {
        if (fchown(fd, static_cast<uid_t>(m_owner), static_cast<gid_t>(m_group)) != 0 &&
            fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(m_group)) != 0) {
            // Another user's file rewritten by its group: it becomes ours.
        }
        mode = m_kind == Kind::Key ? 0600 : static_cast<mode_t>(m_mode);
    } else if (m_kind == Kind::Texts) {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    CloseOrFail(fd, fchmod(fd, mode) == 0 && platform::WriteAll(fd, m_buffer.Data(), m_buffer.Size()) && fsync(fd) == 0,
                OutputName(m_name));
#endif
}

void Output::Replace()
{
    if (m_target != Target::File)
        return;
#if defined(_WIN32)
    if (m_exists) {
        FileId now;
        long long size = -1, modified = 0;
        DWORD links = 1;
        if (!Describe(m_path, now, size, modified, links) || !(now == m_id) || size != m_size ||
            modified != m_modified) {
            Fail(ExitRefused, OutputName(m_name) + " changed while it was being converted; it was left as it is now");
        }
    }
    // ReplaceFile carries the replaced file's access list and attributes over
    // to the new one, as the owner and mode are kept elsewhere.
    const auto full = [](const std::string& path) {
        const std::wstring wide = platform::Widen(path);
        std::wstring whole(MAX_PATH * 4, L'\0');
        const DWORD length = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(whole.size()), whole.data(), nullptr);
        return length > 0 && length < whole.size() ? whole.substr(0, length) : wide;
    };
    // A key keeps the private access list it was written with; the files of
    // texts and passwords keep the one they had.
    const bool replaced = m_exists && m_kind != Kind::Key;
    const bool moved = replaced ? ReplaceFileW(full(m_path).c_str(), full(m_temporary).c_str(), nullptr,
                                               REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0
                                : MoveFileExW(full(m_temporary).c_str(), full(m_path).c_str(),
                                              MOVEFILE_WRITE_THROUGH | (m_exists ? MOVEFILE_REPLACE_EXISTING : 0)) != 0;
    if (!moved)
        Fail(ExitRefused, OutputName(m_name) + ": " + WindowsReason(GetLastError()));
#else
    if (std::rename(m_temporary.c_str(), m_path.c_str()) != 0)
        FailWithErrno(OutputName(m_name), errno);
#endif
    platform::UnlistTemporary(m_temporary);
    m_temporary.clear();
}

}  // namespace zeltcrypt_tool
