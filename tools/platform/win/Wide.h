// UTF-8, the tool's own encoding, and UTF-16, Windows' own, into each
// other: every name and text is handed to the W functions, so that no
// ANSI code page stands between a name typed and the file opened.
#pragma once

#include <string>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace zeltcrypt_tool::platform {

// Straight from the bytes, so that a secret among them is not copied into
// a narrow string first.
inline std::wstring Widen(const char* bytes, size_t count)
{
    std::wstring wide;
    const int size = static_cast<int>(count);
    const int length = size ? MultiByteToWideChar(CP_UTF8, 0, bytes, size, nullptr, 0) : 0;
    wide.resize(static_cast<size_t>(length));
    if (length)
        MultiByteToWideChar(CP_UTF8, 0, bytes, size, wide.data(), length);
    return wide;
}

inline std::wstring Widen(const std::string& text)
{
    return Widen(text.data(), text.size());
}

// Into narrow, which keeps its block when it is large enough (so that a
// secret is not copied on the way).
inline void NarrowInto(const wchar_t* wide, size_t count, std::string& narrow)
{
    const int size = static_cast<int>(count);
    const int length = size ? WideCharToMultiByte(CP_UTF8, 0, wide, size, nullptr, 0, nullptr, nullptr) : 0;
    narrow.resize(static_cast<size_t>(length));
    if (length)
        WideCharToMultiByte(CP_UTF8, 0, wide, size, narrow.data(), length, nullptr, nullptr);
}

// A name as the W functions take it whatever its length: the full path
// behind \\?\ (\\?\UNC\ for a share), which no 260-character limit holds;
// a device's name (NUL, \\.\COM1) as it is.
inline std::wstring WidePath(const std::string& name)
{
    const std::wstring wide = Widen(name);
    const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    std::wstring full(length ? length : 1, L'\0');
    const DWORD written = length ? GetFullPathNameW(wide.c_str(), length, full.data(), nullptr) : 0;
    if (written == 0 || written >= length)
        return wide;
    full.resize(written);
    if (full.compare(0, 4, L"\\\\?\\") == 0 || full.compare(0, 4, L"\\\\.\\") == 0)
        return full;
    if (full.compare(0, 2, L"\\\\") == 0)
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

inline std::string Narrow(const std::wstring& wide)
{
    std::string narrow;
    NarrowInto(wide.data(), wide.size(), narrow);
    return narrow;
}

}  // namespace zeltcrypt_tool::platform
