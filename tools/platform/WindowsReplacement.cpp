#include "platform/Replacement.h"

#include "platform/Platform.h"
#include "platform/TemporaryFiles.h"
#include "platform/WindowsErrors.h"

#include <aclapi.h>
#include <sddl.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <utility>

namespace zeltcrypt_tool::platform {
namespace {

// Attributes a replaced file keeps; Read-only is refused before.
constexpr DWORD KeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The lock is one byte far past any file's end, so that it keeps other runs
// out without keeping any program from the file's bytes.
OVERLAPPED LockedByte()
{
    OVERLAPPED at{};
    at.Offset = 0;
    at.OffsetHigh = 0x7FFFFFF0;
    return at;
}

std::wstring FinalPathOf(HANDLE handle)
{
    std::wstring path(512, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD length = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            return L"";
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length + 1);
    }
    return L"";
}

std::wstring RandomName(const std::wstring& base)
{
    unsigned char bits[3] = {};
    FillRandom(bits, sizeof bits);
    wchar_t suffix[8];
    swprintf(suffix, 8, L"%02x%02x%02x", bits[0], bits[1], bits[2]);
    // No room for a suffix: a short name in the same folder.
    return base.size() + 7 <= 255 ? base + L"." + suffix : std::wstring(L".zeltcrypt.") + suffix;
}

bool SameContent(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b)
{
    return a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow &&
        a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileSizeHigh == b.nFileSizeHigh &&
        a.nFileSizeLow == b.nFileSizeLow && a.ftLastWriteTime.dwLowDateTime == b.ftLastWriteTime.dwLowDateTime &&
        a.ftLastWriteTime.dwHighDateTime == b.ftLastWriteTime.dwHighDateTime;
}

// Whether path names the file of info now.
bool Names(const std::wstring& path, const BY_HANDLE_FILE_INFORMATION& info)
{
    const HANDLE file = CreateFileW(path.c_str(), 0, ShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION now{};
    const bool got = file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &now);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    return got && now.nFileIndexHigh == info.nFileIndexHigh && now.nFileIndexLow == info.nFileIndexLow &&
        now.dwVolumeSerialNumber == info.dwVolumeSerialNumber;
}

}  // namespace

struct Replacement::State {
    Reached reached = Reached::NewFile;
    HANDLE held = INVALID_HANDLE_VALUE;
    std::wstring device;          // a device's name, as given
    std::wstring path, folder;    // the file's final path (\\?\ form), and its folder's
    std::wstring temporary, aside;
    std::string kept;  // where a replaced file stays that could not be put back
    BY_HANDLE_FILE_INFORMATION info{};
    bool ownerOnly = false, committed = false;

    void Close()
    {
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(std::exchange(held, INVALID_HANDLE_VALUE));
    }
    void Drop(std::wstring& name)
    {
        if (name.empty())
            return;
        DeleteFileW(name.c_str());
        UnlistTemporary(Narrow(name));
        name.clear();
    }
    ~State()
    {
        Close();
        Drop(temporary);
        if (committed)
            Drop(aside);  // the replaced file, once the new one is in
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
    return m_state->reached == Reached::File ? m_state->info.nNumberOfLinks : 1;
}

FileId Replacement::Id() const
{
    const State& s = *m_state;
    FileId id;
    if (s.reached == Reached::File) {
        id.known = true;
        id.volume = s.info.dwVolumeSerialNumber;
        id.index = static_cast<uint64_t>(s.info.nFileIndexHigh) << 32 | s.info.nFileIndexLow;
    }
    return id;
}

Replacement::Opened Replacement::Open(const std::string& name, bool wait, Failure& why)
{
    State& s = *m_state;
    const std::wstring wide = WidePath(name);
    for (int attempt = 0; attempt < 100; ++attempt) {
        s.Close();
        // Links, short names and another letter case all resolve to the
        // file itself, which keeps its own name.
        s.held = CreateFileW(wide.c_str(), GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                             nullptr);
        if (s.held == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error != ERROR_FILE_NOT_FOUND) {
                why = FailureFor(error);
                if (why.error == EACCES)
                    why.error = ErrnoFor(error, wide);
                return Opened::No;
            }
            if (GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES) {
                why.words = "not writing through a symbolic link to a missing file";
                return Opened::No;
            }
            // A new file: its folder resolved as a file's own path is.
            const std::wstring& full = wide;
            const size_t slash = full.find_last_of(L'\\');
            if (slash == std::wstring::npos) {
                why.error = EINVAL;
                return Opened::No;
            }
            const std::wstring folder = full.substr(0, slash + 1);
            const HANDLE opened = CreateFileW(folder.c_str(), 0, ShareAll, nullptr, OPEN_EXISTING,
                                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
            if (opened == INVALID_HANDLE_VALUE) {
                why = FailureFor(GetLastError());
                return Opened::No;
            }
            s.folder = FinalPathOf(opened);
            CloseHandle(opened);
            if (s.folder.empty())  // wine resolves no path this long: the full path serves
                s.folder = full.substr(0, slash);
            s.path = s.folder + L"\\" + full.substr(slash + 1);
            s.reached = Reached::NewFile;
            return Opened::Yes;
        }
        if (GetFileType(s.held) != FILE_TYPE_DISK) {  // NUL, CON and the other devices
            s.Close();
            s.device = wide;
            s.reached = Reached::Special;
            return Opened::Yes;
        }
        if (!GetFileInformationByHandle(s.held, &s.info)) {
            why = FailureFor(GetLastError());
            return Opened::No;
        }
        if (s.info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            why.error = EISDIR;
            return Opened::No;
        }
        // Replacing would drop the mark along with the file: said, as
        // Explorer and copy say it, rather than Windows' "Access is denied".
        if (s.info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
            why = {ErrorReadOnly, "(clear it with attrib -r, or in Properties)"};
            return Opened::No;
        }
        s.path = FinalPathOf(s.held);
        if (s.path.empty())  // as for a new file
            s.path = wide;
        const size_t slash = s.path.find_last_of(L'\\');
        if (slash == std::wstring::npos) {
            why.error = EINVAL;
            return Opened::No;
        }
        s.folder = s.path.substr(0, slash);
        // A file the caller may not write is refused now, before anything
        // is replaced.
        const HANDLE writable = CreateFileW(s.path.c_str(), GENERIC_WRITE, ShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
        if (writable == INVALID_HANDLE_VALUE) {
            why = FailureFor(GetLastError());
            return Opened::No;
        }
        CloseHandle(writable);
        OVERLAPPED at = LockedByte();
        if (!LockFileEx(s.held, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
            if (!wait)
                return Opened::Busy;
            at = LockedByte();
            if (!LockFileEx(s.held, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)) {
                why = FailureFor(GetLastError());
                return Opened::No;
            }
        }
        // A run that held the lock may have replaced the file meanwhile.
        if (!Names(s.path, s.info) || !GetFileInformationByHandle(s.held, &s.info))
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
    HANDLE copy = INVALID_HANDLE_VALUE;
    if (!DuplicateHandle(GetCurrentProcess(), s.held, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
        why = FailureFor(GetLastError());
        return -1;
    }
    LARGE_INTEGER start{};
    SetFilePointerEx(copy, start, nullptr, FILE_BEGIN);
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(copy), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        why.error = errno;
        CloseHandle(copy);
    }
    return fd;
}

bool Replacement::Write(const char* bytes, size_t size, Rights rights, Failure& why)
{
    State& s = *m_state;
    if (s.reached == Reached::Special) {
        const HANDLE device = CreateFileW(s.device.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, 0, nullptr);
        const int fd = device == INVALID_HANDLE_VALUE ? -1 : _open_osfhandle(reinterpret_cast<intptr_t>(device), 0);
        if (fd < 0) {
            why = FailureFor(GetLastError());
            return false;
        }
        const bool ok = WriteAll(fd, bytes, size);
        why.error = errno;
        return _close(fd) == 0 && ok;
    }
    // The new file has its rights from its creation on: the replaced file's
    // access list, its owner's alone (with SYSTEM and the Administrators,
    // as Windows' own private files), or what the folder gives.
    s.ownerOnly = rights == Rights::OwnerOnly;
    SECURITY_ATTRIBUTES security{sizeof security, nullptr, FALSE};
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    bool described = true;
    if (rights == Rights::OwnerOnly)
        described = ConvertStringSecurityDescriptorToSecurityDescriptorA(
            "D:P(A;;FA;;;OW)(A;;FA;;;SY)(A;;FA;;;BA)", SDDL_REVISION_1, &descriptor, nullptr);
    else if (rights == Rights::Kept && s.reached == Reached::File)
        described = GetSecurityInfo(s.held, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                                    nullptr, &descriptor) == ERROR_SUCCESS;
    if (!described) {
        why = FailureFor(GetLastError());
        return false;
    }
    security.lpSecurityDescriptor = descriptor;
    const DWORD attributes = s.reached == Reached::File && (s.info.dwFileAttributes & KeptAttributes)
        ? s.info.dwFileAttributes & KeptAttributes
        : FILE_ATTRIBUTE_NORMAL;
    const size_t slash = s.path.find_last_of(L'\\');
    HANDLE file = INVALID_HANDLE_VALUE;
    DWORD error = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE && error == ERROR_FILE_EXISTS; ++attempt) {
        const TemporariesHeld held;
        s.temporary = s.folder + L"\\" + RandomName(s.path.substr(slash + 1));
        file = CreateFileW(s.temporary.c_str(), GENERIC_WRITE, 0, descriptor ? &security : nullptr, CREATE_NEW,
                           attributes, nullptr);
        error = file == INVALID_HANDLE_VALUE ? GetLastError() : 0;
        if (file != INVALID_HANDLE_VALUE)
            held.List(Narrow(s.temporary));
    }
    if (descriptor)
        LocalFree(descriptor);
    if (file == INVALID_HANDLE_VALUE) {
        s.temporary.clear();
        why = FailureFor(error);
        return false;
    }
    bool ok = true;
    for (size_t done = 0; ok && done < size;) {
        const DWORD chunk = static_cast<DWORD>(size - done < (1u << 30) ? size - done : (1u << 30));
        DWORD wrote = 0;
        ok = WriteFile(file, bytes + done, chunk, &wrote, nullptr) && wrote > 0;
        done += wrote;
    }
    // On the disk before it replaces anything.
    ok = ok && FlushFileBuffers(file);
    if (!ok)
        why = FailureFor(GetLastError());
    CloseHandle(file);
    if (!ok)
        s.Drop(s.temporary);
    return ok;
}

bool Replacement::Commit(Failure& why)
{
    State& s = *m_state;
    if (s.reached == Reached::Special)
        return true;
    if (s.reached == Reached::NewFile) {
        if (!MoveFileExW(s.temporary.c_str(), s.path.c_str(), MOVEFILE_WRITE_THROUGH)) {
            const DWORD error = GetLastError();
            why = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS
                ? Failure{0, "a file of that name appeared meanwhile; it was left as it is"}
                : FailureFor(error);
            return false;
        }
        s.committed = true;
        return true;
    }
    const Failure changed{0, "the file changed while it was being converted; it was left as it is now"};
    BY_HANDLE_FILE_INFORMATION now{};
    if (!GetFileInformationByHandle(s.held, &now) || !SameContent(now, s.info) || !Names(s.path, s.info)) {
        why = changed;
        return false;
    }
    {
        const TemporariesHeld held;
        s.aside = s.folder + L"\\" + RandomName(L".zeltcrypt-replaced");
        held.List(Narrow(s.aside));
    }
    // ReplaceFile gives the new file the replaced one's identity, its
    // attributes and its access list, and keeps the replaced one aside. A
    // key must keep the private access list it was created with instead.
    const bool swapped = s.ownerOnly
        ? MoveFileExW(s.path.c_str(), s.aside.c_str(), MOVEFILE_WRITE_THROUGH) &&
            (MoveFileExW(s.temporary.c_str(), s.path.c_str(), MOVEFILE_WRITE_THROUGH) ||
             (MoveFileExW(s.aside.c_str(), s.path.c_str(), MOVEFILE_WRITE_THROUGH), false))
        : ReplaceFileW(s.path.c_str(), s.temporary.c_str(), s.aside.c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                       nullptr) != 0;
    if (!swapped) {
        why = FailureFor(GetLastError());
        return false;
    }
    s.committed = true;
    // Another writer may have written into the file meanwhile.
    if (!GetFileInformationByHandle(s.held, &now) || !SameContent(now, s.info) || !Names(s.aside, s.info)) {
        Failure ignored;
        Undo(ignored);
        why = changed;
        return false;
    }
    return true;
}

bool Replacement::Undo(Failure& why)
{
    State& s = *m_state;
    if (!s.committed)
        return true;
    const bool back = MoveFileExW(s.path.c_str(), s.temporary.c_str(), MOVEFILE_WRITE_THROUGH) &&
        (s.reached == Reached::NewFile || MoveFileExW(s.aside.c_str(), s.path.c_str(), MOVEFILE_WRITE_THROUGH));
    if (!back) {
        why = FailureFor(GetLastError());
        s.kept = Narrow(s.aside);  // kept: it is the only copy of what the file held
        UnlistTemporary(s.kept);
        s.aside.clear();
        return false;
    }
    s.committed = false;
    if (!s.aside.empty()) {
        UnlistTemporary(Narrow(s.aside));
        s.aside.clear();
    }
    return true;
}

void Replacement::Finish()
{
    State& s = *m_state;
    if (!s.committed)
        return;
    s.Close();
    s.Drop(s.aside);
    UnlistTemporary(Narrow(s.temporary));
    s.temporary.clear();
    s.committed = false;
}

std::string Replacement::Aside() const
{
    return m_state->kept;
}

}  // namespace zeltcrypt_tool::platform
