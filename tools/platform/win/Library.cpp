// The loaded library's version, from the version resource of the DLL that
// EncryptPassword was taken from.
#include "platform/Library.h"

#include "zeltcrypt/zeltcrypt.h"

#include <windows.h>

#include <cstring>
#include <vector>

namespace zeltcrypt_tool::platform {

// Works back from the address of EncryptPassword to the module that holds it, then to that
// module's path and its version resource. If a step fails, the result is an empty string.
std::string LoadedLibraryVersion()
{
    HMODULE module = nullptr;
    const auto function = &EncryptPassword;
    LPCWSTR address = nullptr;
    // The function's address goes through as raw bits; FROM_ADDRESS makes the call read them as an
    // address, not a name.
    std::memcpy(&address, &function, sizeof address);
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            address, &module))
        return "";
    std::vector<wchar_t> path(32768);  // the longest path there is
    const DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    // A cut path returns the full buffer size, so equality is failure too.
    if (length == 0 || length >= path.size())
        return "";
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.data(), &ignored);
    std::vector<char> resource(size);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    if (size == 0 || !GetFileVersionInfoW(path.data(), 0, size, resource.data()) ||
        !VerQueryValueW(resource.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize) ||
        fixedSize < sizeof *fixed)
        return "";
    // Each DWORD packs two 16-bit numbers: 0x00010002 and 0x00030004 give "1.2.3", the fourth left
    // out.
    return std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." + std::to_string(LOWORD(fixed->dwFileVersionMS)) +
           "." + std::to_string(HIWORD(fixed->dwFileVersionLS));
}

}  // namespace zeltcrypt_tool::platform
