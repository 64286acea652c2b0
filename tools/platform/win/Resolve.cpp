// Where a name leads on Windows, and what a held file is. Files are acted
// on by their final paths (the \\?\ form), found from a handle, so that a
// link, a short 8.3 name or another letter case reaches the file, which
// keeps its own name.
#include "platform/Replacing.h"

#include "platform/win/Errors.h"
#include "platform/win/Handles.h"

#include <cerrno>

namespace zeltcrypt_tool::platform {
namespace {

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

void FillFacts(const BY_HANDLE_FILE_INFORMATION& info, Facts& facts)
{
    facts.kind = info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? Kind::Folder : Kind::Regular;
    facts.id = FileId{true, info.dwVolumeSerialNumber,
                      static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
    facts.links = info.nNumberOfLinks;
    facts.size = static_cast<uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
    facts.modified = static_cast<int64_t>(static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32 |
                                          info.ftLastWriteTime.dwLowDateTime);
    facts.changed = 0;  // Windows keeps no change time that a rename moves
}

// A folder's final path with its last part split off.
int SplitFinal(const std::wstring& path, Place& place)
{
    const size_t slash = path.find_last_of(L'\\');
    if (slash == std::wstring::npos)
        return EINVAL;
    place.folderPath = Narrow(path.substr(0, slash));
    place.base = Narrow(path.substr(slash + 1));
    return 0;
}

}  // namespace

std::string Place::PathOf(const std::string& name) const
{
    return folderPath + "\\" + name;
}

int Resolve(const std::string& name, Place& place, Facts& facts)
{
    place = Place{};
    facts = Facts{};
    if (IsDeviceName(name))
        return ErrorDevice;
    const std::wstring wide = WidePath(name);
    const HANDLE file =
        CreateFileW(wide.c_str(), 0, ShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND)
            return TranslateError(error);
        // A name that is there but reaches nothing: a link to a missing file.
        place.throughLink = GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
        // A new file: its folder resolved as a file's own path is.
        const size_t slash = wide.find_last_of(L'\\');
        if (slash == std::wstring::npos)
            return EINVAL;
        const HANDLE folder = CreateFileW(wide.substr(0, slash + 1).c_str(), 0, ShareAll, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (folder == INVALID_HANDLE_VALUE)
            return LastError();
        std::wstring final = FinalPathOf(folder);
        CloseHandle(folder);
        if (final.empty())  // wine resolves no path this long: the full path serves
            final = wide.substr(0, slash);
        place.folderPath = Narrow(final);
        place.base = Narrow(wide.substr(slash + 1));
        return 0;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    int error = 0;
    if (GetFileType(file) != FILE_TYPE_DISK)
        error = ErrorDevice;  // whatever its name, nothing waits on a device
    else if (!GetFileInformationByHandle(file, &info))
        error = LastError();
    std::wstring final = error ? L"" : FinalPathOf(file);
    CloseHandle(file);
    if (error)
        return error;
    FillFacts(info, facts);
    // Replacing would drop the mark along with the file: said, as Explorer
    // and copy say it, rather than Windows' "Access is denied".
    if (facts.kind == Kind::Regular && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY))
        return ErrorReadOnly;
    if (final.empty())  // as for a new file
        final = wide;
    return SplitFinal(final, place);
}

int Describe(Handle file, Facts& facts)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(AsHandle(file), &info))
        return LastError();
    FillFacts(info, facts);
    return 0;
}

bool Names(const Place& place, const std::string& name, Handle file)
{
    const std::wstring wanted = WideIn(place, name);
    const HANDLE named = CreateFileW(wanted.c_str(), 0, ShareAll, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (named == INVALID_HANDLE_VALUE) {
        // A check after a swap must not fail for want of a handle: then
        // the held file's own name is asked for. (Not first: wine goes on
        // giving the name a handle was opened by.)
        const DWORD error = GetLastError();
        if (error != ERROR_TOO_MANY_OPEN_FILES && error != ERROR_NOT_ENOUGH_MEMORY && error != ERROR_OUTOFMEMORY &&
            error != ERROR_NO_SYSTEM_RESOURCES)
            return false;
        const std::wstring final = FinalPathOf(AsHandle(file));
        return !final.empty() && CompareStringOrdinal(final.c_str(), static_cast<int>(final.size()), wanted.c_str(),
                                                      static_cast<int>(wanted.size()), TRUE) == CSTR_EQUAL;
    }
    BY_HANDLE_FILE_INFORMATION now{}, held{};
    const bool got = GetFileInformationByHandle(named, &now) && GetFileInformationByHandle(AsHandle(file), &held);
    CloseHandle(named);
    return got && now.nFileIndexHigh == held.nFileIndexHigh && now.nFileIndexLow == held.nFileIndexLow &&
        now.dwVolumeSerialNumber == held.dwVolumeSerialNumber;
}

}  // namespace zeltcrypt_tool::platform
