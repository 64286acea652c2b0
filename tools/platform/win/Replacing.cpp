// The primitives of replacing a file on Windows, on the files and folders
// that Resolve found (win/Resolve.cpp): a file is held by a handle from
// the start to the end, and its replacement is created beside it.
#include "platform/Replacing.h"

#include "platform/win/Errors.h"
#include "platform/win/Handles.h"

#include <aclapi.h>
#include <sddl.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>

namespace zeltcrypt_tool::platform {
namespace {

// Attributes a replaced file keeps; Read-only is refused before.
constexpr DWORD KeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The lock is one byte far past any file's end, so that it keeps other runs
// out without keeping any program from the file's bytes.
OVERLAPPED LockedByte()
{
    OVERLAPPED at{};
    at.Offset = 0;
    at.OffsetHigh = 0x7FFFFFF0;
    return at;
}

int SetPendingDeletion(HANDLE file, bool pending)
{
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = pending ? TRUE : FALSE;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) ? 0 : LastError();
}

}  // namespace

const size_t MostNameBytes = 255;  // UTF-16 units; no fewer bytes of UTF-8

void Release(Handle& handle)
{
    if (handle != NoHandle)
        CloseHandle(AsHandle(handle));
    handle = NoHandle;
}

int OpenAt(const Place& place, Kind, Handle& file)
{
    const std::wstring path = WideIn(place, place.base);
    // Held for reading, with every sharing, so that ReplaceFileW can swap
    // it; whether the caller may write it is asked now, before anything is
    // replaced.
    const HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (held == INVALID_HANDLE_VALUE)
        return LastError();
    const HANDLE writable = CreateFileW(path.c_str(), GENERIC_WRITE, ShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    if (writable == INVALID_HANDLE_VALUE) {
        const int error = LastError();
        CloseHandle(held);
        return error;
    }
    CloseHandle(writable);
    file = reinterpret_cast<Handle>(held);
    return 0;
}

int Lock(Handle file, bool wait)
{
    OVERLAPPED at = LockedByte();
    const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
    if (LockFileEx(AsHandle(file), flags, 0, 1, 0, &at))
        return 0;
    const DWORD error = GetLastError();
    return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? EWOULDBLOCK : TranslateError(error);
}

int ReadFromStart(Handle file, int& fd)
{
    HANDLE copy = INVALID_HANDLE_VALUE;
    if (!DuplicateHandle(GetCurrentProcess(), AsHandle(file), GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        return LastError();
    LARGE_INTEGER start{};
    SetFilePointerEx(copy, start, nullptr, FILE_BEGIN);
    fd = _open_osfhandle(reinterpret_cast<intptr_t>(copy), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(copy);
        return EMFILE;
    }
    return 0;
}

int WriteInto(Handle, const char*, size_t)
{
    return ErrorDevice;  // Resolve lets no device through
}

int CopyInto(Handle, int)
{
    return ErrorDevice;
}

int CreateBeside(const Place& place, const std::string& name, Rights rights, Handle model, Temporary& temporary)
{
    temporary = Temporary{};
    // The new file has its rights from its creation on: the replaced file's
    // access list, its owner's alone (with SYSTEM and the Administrators,
    // as Windows' own private files), or what the folder gives.
    SECURITY_ATTRIBUTES security{sizeof security, nullptr, FALSE};
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    bool described = true;
    if (rights == Rights::OwnerOnly)
        described = ConvertStringSecurityDescriptorToSecurityDescriptorA(
            "D:P(A;;FA;;;OW)(A;;FA;;;SY)(A;;FA;;;BA)", SDDL_REVISION_1, &descriptor, nullptr);
    else if (rights == Rights::Kept && model != NoHandle)
        described = GetSecurityInfo(AsHandle(model), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                    nullptr, nullptr, &descriptor) == ERROR_SUCCESS;
    if (!described)
        return LastError();
    security.lpSecurityDescriptor = descriptor;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool existed = model != NoHandle && GetFileInformationByHandle(AsHandle(model), &info);
    const DWORD attributes =
        existed && (info.dwFileAttributes & KeptAttributes) ? info.dwFileAttributes & KeptAttributes
                                                            : FILE_ATTRIBUTE_NORMAL;
    // Deletion pending from the start: no other program can open it (an
    // indexer, a scanner), and it goes however the tool ends, until Name.
    const HANDLE file = CreateFileW(WideIn(place, name).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE,
                                    descriptor ? &security : nullptr, CREATE_NEW, attributes, nullptr);
    const int error = file == INVALID_HANDLE_VALUE ? LastError() : 0;
    if (descriptor)
        LocalFree(descriptor);
    if (error)
        return error;
    temporary.file = reinterpret_cast<Handle>(file);
    temporary.named = true;
    // A file system without it: listed and removed by name instead.
    temporary.goesOnClose = SetPendingDeletion(file, true) == 0;
    return 0;
}

int Append(const Temporary& temporary, const char* bytes, size_t size)
{
    const HANDLE file = AsHandle(temporary.file);
    for (size_t done = 0; done < size;) {
        const DWORD chunk = static_cast<DWORD>(size - done < (1u << 30) ? size - done : (1u << 30));
        DWORD wrote = 0;
        if (!WriteFile(file, bytes + done, chunk, &wrote, nullptr) || wrote == 0)
            return LastError();
        done += wrote;
    }
    return 0;
}

int Sync(const Temporary& temporary)
{
    return FlushFileBuffers(AsHandle(temporary.file)) ? 0 : LastError();
}

int Name(const Place& place, Temporary& temporary, const std::string& name)
{
    (void)place;
    (void)name;  // it was created with its name, which it keeps once the deletion is off
    const HANDLE file = AsHandle(temporary.file);
    const int error = SetPendingDeletion(file, false);
    CloseHandle(file);
    temporary.file = NoHandle;
    if (error)
        return error;  // and it is gone
    temporary.goesOnClose = false;
    return 0;
}

int SwapIn(const Place& place, const std::string& temporary, std::string& backup, bool ownRights)
{
    const std::wstring path = WideIn(place, place.base), replacement = WideIn(place, temporary),
                       aside = WideIn(place, backup);
    // ReplaceFileW gives the new file the replaced one's identity, its
    // attributes and its access list, and keeps the replaced one aside. A
    // key must keep the private access list it was created with instead.
    if (ownRights) {
        if (!MoveFileExW(path.c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH))
            return LastError();
        if (!MoveFileExW(replacement.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH)) {
            const int error = LastError();
            MoveFileExW(aside.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH);
            return error;
        }
        return 0;
    }
    return ReplaceFileW(path.c_str(), replacement.c_str(), aside.c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                        nullptr)
        ? 0
        : LastError();
}

int Rename(const Place& place, const std::string& from, const std::string& to, bool noReplace)
{
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (noReplace ? 0 : MOVEFILE_REPLACE_EXISTING);
    return MoveFileExW(WideIn(place, from).c_str(), WideIn(place, to).c_str(), flags) ? 0 : LastError();
}

int Remove(const Place& place, const std::string& name)
{
    return DeleteFileW(WideIn(place, name).c_str()) ? 0 : LastError();
}

int SyncFolder(const Place&)
{
    return 0;  // MOVEFILE_WRITE_THROUGH and ReplaceFileW have put the names on the disk
}

}  // namespace zeltcrypt_tool::platform

