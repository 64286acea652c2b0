// Windows' error codes translated, their reasons, and the names of
// devices (win/Errors.h).
#include "platform/win/Errors.h"

#include <cerrno>
#include <cstring>

namespace zeltcrypt_tool::platform {

int TranslateError(DWORD error)
{
    switch (error) {
    case ERROR_SUCCESS: return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE: return ENOENT;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE: return ErrorInUse;
    case ERROR_CANT_RESOLVE_FILENAME: return ELOOP;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY: return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD: return EACCES;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION: return ENOTSUP;
    case ERROR_DIR_NOT_EMPTY: return ENOTEMPTY;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: return EPIPE;
    // Kept to 23 bits, so that the subtraction stays within an int; SystemReason adds the distance
    // back. A larger code loses its upper bits: 0x80070005 is carried as 0x70005.
    default: return ErrorSystem - static_cast<int>(error & 0x7FFFFF);
    }
}

std::string SystemReason(int error)
{
    // The sign tells the two kinds apart: zero and above is errno's, below zero is the platform
    // layer's.
    if (error >= 0)
        return std::strerror(error);
    // The layer's own codes lie above ErrorSystem and have no system text, so the caller gets an
    // empty string.
    if (error > ErrorSystem)
        return "";
    const DWORD code = static_cast<DWORD>(ErrorSystem - error);
    char text[512] = "";
    // No arguments are passed, so inserts such as %1 must stay as text rather than be looked up.
    if (!FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                        sizeof text, nullptr))
        return "error " + std::to_string(code);
    std::string reason = text;
    // System messages end in a full stop and a line break: "Access is denied.\r\n" becomes "Access
    // is denied".
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.'))
        reason.pop_back();
    return reason;
}

// Works on an upper-case copy and strips its last part down to a bare name: c:\logs\aux .txt gives
// "AUX .TXT", then "AUX ", then "AUX".
bool IsDeviceName(const std::string& given)
{
    std::string name = given;
    // Only ASCII letters change, so the bytes of UTF-8 characters stay as they are for the
    // superscript test below.
    for (char& c : name)
        c = c == '/' ? '\\' : c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    // \\.\COM1, \\.\pipe\..., \\?\GLOBALROOT\...: the device namespace.
    if (name.compare(0, 4, "\\\\.\\") == 0 || name.compare(0, 15, "\\\\?\\GLOBALROOT\\") == 0)
        return true;
    std::string base = name.substr(name.find_last_of('\\') == std::string::npos ? 0 : name.find_last_of('\\') + 1);
    if (base.size() >= 2 && base[1] == ':')  // C:NUL
        base.erase(0, 2);
    // Windows drops trailing dots, spaces and a colon, then an extension.
    while (!base.empty() && (base.back() == ':' || base.back() == '.' || base.back() == ' '))
        base.pop_back();
    // Cut at the first dot, not the last: NUL.TAR.GZ is still NUL.
    base = base.substr(0, base.find('.'));
    base = base.substr(0, base.find(':'));
    // The cuts can bare spaces that the loop above could not see, as in "AUX .TXT".
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" || base == "CONOUT$")
        return true;
    // COM1 to COM9 and LPT1 to LPT9, and their superscript digits ¹ ² ³.
    const bool port = base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0;
    // A superscript digit is two bytes in UTF-8, hence the size of 5; COM10 has that size too, but
    // no C2 byte, and is an ordinary name.
    return port && ((base.size() == 4 && base[3] >= '0' && base[3] <= '9') ||
                    (base.size() == 5 && base[3] == '\xC2' && (base[4] == '\xB9' || base[4] == '\xB2' || base[4] == '\xB3')));
}

}  // namespace zeltcrypt_tool::platform
