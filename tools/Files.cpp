#include "Files.h"

#include "Secret.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include "Messages.h"
#include "platform/Wide.h"

#include <io.h>
#include <aclapi.h>
#else
#include <unistd.h>
#endif

namespace zeltcrypt_tool {
namespace {

#if defined(_WIN32)

FileId IdOfHandle(HANDLE handle)
{
    FileId id;
    BY_HANDLE_FILE_INFORMATION info;
    if (handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_DISK &&
        GetFileInformationByHandle(handle, &info) &&
        !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        id.known = true;
        id.volume = info.dwVolumeSerialNumber;
        id.index = static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    }
    return id;
}

// The errno value for why CreateFile failed. Windows refuses to open a
// folder with "Access is denied"; it is called what it is, as on POSIX
// systems, and a file that another program holds is said to be in use.
int ErrnoFor(DWORD error, const std::wstring& name)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return ErrorInUse;
    case ERROR_CANT_RESOLVE_FILENAME: return ELOOP;
    case ERROR_INVALID_NAME: return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_ACCESS_DENIED: {
        const DWORD attributes = GetFileAttributesW(name.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? EISDIR : EACCES;
    }
    default: return EIO;
    }
}

int OpenForReading(const std::string& name)
{
    const std::wstring wide = platform::Widen(name);
    const HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        errno = ErrnoFor(GetLastError(), wide);
        return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
    if (fd < 0)
        CloseHandle(file);
    return fd;
}

long ReadSome(int fd, char* into, size_t size)
{
    const unsigned chunk = static_cast<unsigned>(size < (1u << 30) ? size : (1u << 30));
    return _read(fd, into, chunk);
}

#else

long ReadSome(int fd, char* into, size_t size)
{
    for (;;) {
        const ssize_t got = read(fd, into, size);
        if (got >= 0 || errno != EINTR)
            return static_cast<long>(got);
    }
}

#endif

}  // namespace

#if !defined(_WIN32)
// Only regular files: the files that writing can destroy. A terminal or
// /dev/null as both input and output is no conflict.
FileId IdOfStat(const struct stat& info)
{
    FileId id;
    if (S_ISREG(info.st_mode)) {
        id.known = true;
        id.volume = static_cast<uint64_t>(info.st_dev);
        id.index = static_cast<uint64_t>(info.st_ino);
    }
    return id;
}
#endif

FileId IdOf(const std::string& name)
{
#if defined(_WIN32)
    if (name == "-")
        return IdOfHandle(GetStdHandle(STD_INPUT_HANDLE));
    const HANDLE file = CreateFileW(platform::Widen(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const FileId id = IdOfHandle(file);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    return id;
#else
    struct stat info {};
    const bool got = name == "-" ? fstat(STDIN_FILENO, &info) == 0 : stat(name.c_str(), &info) == 0;
    return got ? IdOfStat(info) : FileId{};
#endif
}

FileId IdOfStandardOutput()
{
#if defined(_WIN32)
    return IdOfHandle(GetStdHandle(STD_OUTPUT_HANDLE));
#else
    struct stat info {};
    return fstat(STDOUT_FILENO, &info) == 0 ? IdOfStat(info) : FileId{};
#endif
}

bool IsRegularFile(const std::string& name)
{
#if defined(_WIN32)
    return IdOf(name).known;  // a file on a disk, not a folder or a device
#else
    struct stat info {};
    return stat(name.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == S_IFREG;
#endif
}

InputFile::~InputFile()
{
    if (m_owned && m_fd >= 0) {
#if defined(_WIN32)
        _close(m_fd);
#else
        close(m_fd);
#endif
    }
}

bool InputFile::Open(const std::string& name)
{
    if (name == "-") {
        m_fd = 0;
        m_owned = false;
        return true;
    }
#if defined(_WIN32)
    m_fd = OpenForReading(name);
#else
    m_fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
#endif
    m_owned = m_fd >= 0;
    return m_owned;
}

long InputFile::Read(char* into, size_t size)
{
    return ReadSome(m_fd, into, size);
}

LineReader::LineReader(InputFile& input) : m_input(input)
{
    m_line.reserve(MaxLine + 2);  // so that it never moves
}

LineReader::~LineReader()
{
    Wipe(m_line);
    zeltcrypt::Wipe(m_chunk, sizeof m_chunk);
}

LineReader::Got LineReader::Next()
{
    m_line.clear();
    bool ended = false;
    bool seen = false, overlong = false;
    for (;;) {
        if (m_at == m_have) {
            const long got = m_input.Read(m_chunk, sizeof m_chunk);
            if (got < 0)
                return Got::Error;
            if (got == 0) {
                if (!seen)
                    return Got::End;
                break;  // a last line without a line end
            }
            m_at = 0;
            m_have = static_cast<size_t>(got);
        }
        if (!m_started) {
            // The byte order mark is in the first read unless the input
            // trickles in a byte at a time; then it is taken as bytes.
            m_started = true;
            if (m_have >= 2 && ((m_chunk[0] == '\xFF' && m_chunk[1] == '\xFE') ||
                                (m_chunk[0] == '\xFE' && m_chunk[1] == '\xFF')))
                return Got::Utf16;
            if (m_have >= 3 && m_chunk[0] == '\xEF' && m_chunk[1] == '\xBB' && m_chunk[2] == '\xBF') {
                m_at = 3;
                m_droppedMark = true;
                if (m_at == m_have)
                    continue;
            }
        }
        seen = true;
        const char* start = m_chunk + m_at;
        const size_t available = m_have - m_at;
        const void* end = std::memchr(start, '\n', available);
        const size_t taken = end ? static_cast<size_t>(static_cast<const char*>(end) - start) : available;
        // Room for the line and the "\r" before its "\n".
        if (!overlong && m_line.size() + taken > MaxLine + 1)
            overlong = true;
        if (!overlong)
            m_line.append(start, taken);
        m_at += taken;
        if (end) {
            ++m_at;
            ended = true;
            break;
        }
    }
    const size_t before = m_line.size();
    if (!overlong)
        DropCarriageReturn(m_line);
    const bool crlf = m_line.size() < before;
    if (ended)  // a last line without one keeps the line end before it
        m_lineEnd = crlf ? "\r\n" : "\n";
    if (overlong || m_line.size() > MaxLine) {
        Wipe(m_line);
        return Got::Overlong;
    }
    return Got::Line;
}

bool ReadKeyFileStart(const std::string& name, size_t limit, std::string& content)
{
#if defined(_WIN32)
    const int fd = OpenForReading(name);
#else
    // Opened without waiting for a FIFO's writer; read as any file after.
    const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0)
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
#endif
    if (fd < 0)
        return false;
    char chunk[256];
    content.reserve(limit + sizeof chunk);  // never moves, so no copy is left behind
    bool ok = true;
    while (content.size() < limit && content.find('\n') == std::string::npos) {
        const size_t want = limit - content.size() < sizeof chunk ? limit - content.size() : sizeof chunk;
        const long got = ReadSome(fd, chunk, want);
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        content.append(chunk, static_cast<size_t>(got));
    }
    const int error = errno;
    zeltcrypt::Wipe(chunk, sizeof chunk);
#if defined(_WIN32)
    _close(fd);
#else
    close(fd);
#endif
    errno = error;
    return ok;
}

std::optional<OtherReaders> OtherReadersOf(const std::string& name)
{
#if defined(_WIN32)
    // The groups that every account on the machine is in; an entry for
    // another single account is rarer and is left to the owner.
    const struct {
        WELL_KNOWN_SID_TYPE type;
        const char* name;
    } groups[] = {{WinWorldSid, "Everyone"}, {WinAuthenticatedUserSid, "Authenticated Users"},
                  {WinBuiltinUsersSid, "Users"}};
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    std::wstring wide = platform::Widen(name);
    if (GetNamedSecurityInfoW(wide.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                              nullptr, &descriptor) != ERROR_SUCCESS)
        return std::nullopt;
    const char* const remedy = "let only your account read it (Properties, Security)";
    std::optional<OtherReaders> readers;
    if (!dacl)  // no access list at all: everyone has every right
        readers = OtherReaders{"Everyone", remedy};
    const DWORD reading = FILE_READ_DATA | GENERIC_READ | GENERIC_ALL;
    for (DWORD i = 0; dacl && !readers && i < dacl->AceCount; ++i) {
        void* entry = nullptr;
        if (!GetAce(dacl, i, &entry))
            break;
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE || (allowed->Header.AceFlags & INHERIT_ONLY_ACE) ||
            !(allowed->Mask & reading))
            continue;
        for (const auto& group : groups) {
            BYTE sid[SECURITY_MAX_SID_SIZE];
            DWORD size = sizeof sid;
            if (CreateWellKnownSid(group.type, nullptr, sid, &size) &&
                EqualSid(const_cast<DWORD*>(&allowed->SidStart), sid)) {
                readers = OtherReaders{group.name, remedy};
                break;
            }
        }
    }
    LocalFree(descriptor);
    return readers;
#else
    struct stat info {};
    if (stat(name.c_str(), &info) != 0 || (info.st_mode & 077) == 0)
        return std::nullopt;
    char mode[16];
    std::snprintf(mode, sizeof mode, "mode %04o", static_cast<unsigned>(info.st_mode & 07777));
    return OtherReaders{mode, "chmod 600 it"};
#endif
}

}  // namespace zeltcrypt_tool
