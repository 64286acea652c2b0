// What the Windows primitives of replacing share: handles as Windows
// takes them, the sharing that keeps no other program out, and names in a
// place's folder. Private to win/.
#pragma once

#include "platform/Replacing.h"
#include "platform/win/Wide.h"

namespace zeltcrypt_tool::platform {

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

inline HANDLE AsHandle(Handle handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

inline std::wstring WideIn(const Place& place, const std::string& name)
{
    return Widen(place.PathOf(name));
}

}  // namespace zeltcrypt_tool::platform
