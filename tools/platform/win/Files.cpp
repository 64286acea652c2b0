#include "platform/FileSystem.h"
#include "platform/Platform.h"
#include "platform/Secret.h"
#include "platform/win/Errors.h"

#include <fcntl.h>
#include <io.h>
#include <aclapi.h>

#include <cerrno>
#include <cstring>

namespace zeltcrypt_tool::platform {
namespace {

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

}  // namespace

FileId IdOfFile(const std::string& name)
{
    const HANDLE file = CreateFileW(WidePath(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const FileId id = IdOfHandle(file);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    return id;
}

FileId IdOfDescriptor(int fd)
{
    return IdOfHandle(reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
}

bool IsRegularFile(const std::string& name)
{
    return IdOfFile(name).known;  // a file on a disk, not a folder or a device
}

bool IsRegularDescriptor(int fd)
{
    return IdOfDescriptor(fd).known;
}

int DescriptorOfName(const std::string&)
{
    return -1;
}

// No FIFO waits for a writer on Windows: every file is opened alike, but a
// key file is never a device, by its name or by what it turns out to be.
int OpenForReading(const std::string& name, bool waitForWriter)
{
    if (!waitForWriter && IsDeviceName(name)) {
        errno = ErrorDevice;
        return -1;
    }
    const std::wstring wide = WidePath(name);
    const HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // Windows refuses to open a folder with "Access is denied".
        const DWORD attributes = error == ERROR_ACCESS_DENIED ? GetFileAttributesW(wide.c_str()) : 0;
        const bool folder = error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_DIRECTORY);
        errno = folder ? EISDIR : TranslateError(error);
        return -1;
    }
    if (!waitForWriter && GetFileType(file) == FILE_TYPE_CHAR) {
        CloseHandle(file);
        errno = ErrorDevice;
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

void CloseDescriptor(int fd)
{
    _close(fd);
}

int CreateScratchFile()
{
    wchar_t folder[MAX_PATH + 1], name[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH || GetTempFileNameW(folder, L"zc", 0, name) == 0) {
        errno = TranslateError(GetLastError());
        return -1;
    }
    // The user's temporary folder is the user's own; the file, made empty
    // by GetTempFileNameW, is opened for nobody else and goes when closed.
    const HANDLE file = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        errno = TranslateError(GetLastError());
        DeleteFileW(name);
        return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDWR | _O_BINARY);
    if (fd < 0)
        CloseHandle(file);
    return fd;
}

// Whole lines at a time, so that a console, which takes text, gets no
// character cut in two.
bool CopyFromStart(int from, int to)
{
    if (_lseeki64(from, 0, SEEK_SET) != 0)
        return false;
    constexpr size_t Part = 1 << 20;
    SecretBuffer part;  // the bytes may be passwords
    for (;;) {
        const long got = ReadSome(from, part.MakeRoom(Part), Part);
        if (got < 0)
            return false;
        if (got == 0)
            return WriteAll(to, part.Data(), part.Size());
        part.Extend(static_cast<size_t>(got));
        size_t end = part.Size();
        while (end > 0 && part.Data()[end - 1] != '\n')
            --end;
        if (!WriteAll(to, part.Data(), end))
            return false;
        const size_t rest = part.Size() - end;
        std::memmove(part.Data(), part.Data() + end, rest);
        part.Shorten(rest);
    }
}

std::optional<OtherReaders> OtherReadersOf(const std::string& name)
{
    // The groups that every account on the machine is in; an entry for
    // another single account is rarer and is left to the owner.
    const struct {
        WELL_KNOWN_SID_TYPE type;
        const char* name;
    } groups[] = {{WinWorldSid, "Everyone"}, {WinAuthenticatedUserSid, "Authenticated Users"},
                  {WinBuiltinUsersSid, "Users"}};
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    std::wstring wide = WidePath(name);
    if (GetNamedSecurityInfoW(wide.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                              nullptr, &descriptor) != ERROR_SUCCESS)
        return std::nullopt;
    std::optional<OtherReaders> readers;
    if (!dacl)  // no access list at all: everyone has every right
        readers = OtherReaders{0, "Everyone"};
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
                readers = OtherReaders{0, group.name};
                break;
            }
        }
    }
    LocalFree(descriptor);
    return readers;
}

bool BelongsToAnother(const std::string&)
{
    return false;
}

}  // namespace zeltcrypt_tool::platform
