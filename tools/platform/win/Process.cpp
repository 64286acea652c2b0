// The process on Windows: its start, arguments as UTF-16, wildcards,
// environment, random numbers and writes (Platform.h).
#include "platform/Platform.h"
#include "platform/win/Wide.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <bcrypt.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

namespace zeltcrypt_tool::platform {

// Stands between Windows' UTF-16 interfaces and the tool's UTF-8 strings, in both directions.
// PrepareProcess has to run before any file is opened, as it fills empty standard descriptors with
// NUL and sets the modes that later reads and writes rely on. Arguments gives the strings whose
// wildcards ExpandWildcards can then resolve. Failures come back as results, with errno set by
// FillRandom and WriteAll; only PrepareProcess ends the process.
const char* const NewLine = "\r\n";
const Shell UsersShell = Shell::Windows;

void PrepareProcess()
{
    const DWORD standard[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    for (int fd = 0; fd <= 2; ++fd) {
        // -1 is no valid descriptor, -2 one that has no stream behind it; either way the number
        // needs a handle.
        if (_get_osfhandle(fd) != -1 && _get_osfhandle(fd) != -2)
            continue;
        const HANDLE null = CreateFileW(L"NUL", fd == 0 ? GENERIC_READ : GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        const int opened = null == INVALID_HANDLE_VALUE ? -1 : _open_osfhandle(reinterpret_cast<intptr_t>(null), 0);
        if (opened < 0)
            ExitProcess(125);  // nowhere to say it: a run that could write into its own files must not go on
        // The runtime picks the descriptor itself: if 1 is taken but has no stream, NUL may open
        // as 3, is copied onto 1, and 3 is closed.
        if (opened != fd) {
            _dup2(opened, fd);
            _close(opened);
        }
        // WriteAll asks GetStdHandle about the console, so the Win32 handle must match the
        // descriptor. It is read back from fd because _dup2 made a new handle and _close closed
        // the first.
        SetStdHandle(standard[fd], reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
    }
    // Text mode would end input at a Ctrl-Z, drop carriage returns, and turn the "\r\n" of NewLine
    // into "\r\r\n".
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}

// Parses the process's own UTF-16 command line, since argv has been through the ANSI code page and
// may have lost characters. argv serves only when that parsing fails.
std::vector<std::string> Arguments(int argc, char** argv)
{
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(Narrow(wide[i]));
    LocalFree(wide);
    return arguments;
}

bool IsHelpSwitch(const std::string& argument)
{
    return argument == "/?" || argument == "-?";
}

std::vector<std::string> ExpandWildcards(const std::vector<std::string>& files, std::string& unmatched)
{
    unmatched.clear();
    std::vector<std::string> expanded;
    for (const auto& name : files) {
        // "\\?\" starts a long path, whose "?" is no wildcard.
        if (name.find_first_of("*?") == std::string::npos || name.rfind("\\\\?\\", 0) == 0) {
            expanded.push_back(name);
            continue;
        }
        // The search returns bare names, so the folder is put back with its separator:
        // "C:\a\*.txt" gives "C:\a\", and "D:*.txt" gives "D:".
        const size_t cut = name.find_last_of("\\/:");
        const std::string folder = cut == std::string::npos ? "" : name.substr(0, cut + 1);
        std::vector<std::string> matches;
        WIN32_FIND_DATAW found;
        const HANDLE search = FindFirstFileW(Widen(name).c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    matches.push_back(folder + Narrow(found.cFileName));
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        // One pattern without a file voids the whole list, and a pattern that matches only folders
        // counts as such.
        if (matches.empty()) {
            unmatched = name;
            return {};
        }
        // Sorted within one pattern only: the order of the arguments stands, and a file matched by
        // two patterns appears twice.
        std::sort(matches.begin(), matches.end());
        expanded.insert(expanded.end(), matches.begin(), matches.end());
    }
    return expanded;
}

bool ReadEnvironment(const char* name, Secret& value)
{
    const std::wstring wideName = Widen(name);
    SetLastError(ERROR_SUCCESS);  // an empty value gives 0 too, and leaves it so
    const DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (size == 0) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND)
            return false;
        value.Clear();
        return true;
    }
    // The size asked for counts the terminating null, the length read does not: "abc" gives 4,
    // then 3.
    std::wstring wide(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(wideName.c_str(), wide.data(), size);
    const size_t count = length < size ? length : 0;
    value.Reserve(4 * count + 1);  // room for its UTF-8, which then does not move
    NarrowInto(wide.data(), count, value.Bytes());
    SecureZeroMemory(wide.data(), wide.size() * sizeof(wchar_t));
    return true;
}

bool FillRandom(unsigned char* bytes, size_t size)
{
    // BCryptGenRandom returns an NTSTATUS, negative on failure; without an algorithm handle it
    // needs the system-preferred flag.
    if (BCryptGenRandom(nullptr, bytes, static_cast<ULONG>(size), BCRYPT_USE_SYSTEM_PREFERRED_RNG) < 0) {
        errno = EIO;
        return false;
    }
    return true;
}

bool WriteAll(int fd, const char* bytes, size_t size)
{
    const HANDLE handle = fd == 1 || fd == 2 ? GetStdHandle(fd == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE)
                                             : INVALID_HANDLE_VALUE;
    DWORD mode = 0;
    // GetConsoleMode succeeds only for a console, so redirected output skips this branch and gets
    // its bytes unchanged.
    if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
        // Converted in one piece, so a character's UTF-8 bytes must not be split between two
        // calls.
        std::wstring wide = Widen(bytes, size);
        bool ok = true;
        for (size_t at = 0; ok && at < wide.size();) {
            DWORD wrote = 0;
            const DWORD chunk = static_cast<DWORD>(std::min<size_t>(wide.size() - at, 8192));
            ok = WriteConsoleW(handle, wide.data() + at, chunk, &wrote, nullptr) && wrote > 0;
            at += wrote;
        }
        SecureZeroMemory(wide.data(), wide.size() * sizeof(wchar_t));  // a password may be among them
        if (!ok)
            errno = EIO;
        return ok;
    }
    for (size_t at = 0; at < size;) {
        // Capped so that the count fits _write's int result; a short write just moves the start of
        // the next one.
        const unsigned chunk = static_cast<unsigned>(std::min<size_t>(size - at, 1 << 20));
        const int wrote = _write(fd, bytes + at, chunk);
        // A write that takes nothing says no error; retrying could take
        // nothing forever.
        if (wrote == 0)
            errno = EIO;
        if (wrote <= 0)
            return false;
        at += static_cast<size_t>(wrote);
    }
    return true;
}

}  // namespace zeltcrypt_tool::platform
