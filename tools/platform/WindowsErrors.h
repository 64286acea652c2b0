// Windows' error codes in the tool's terms: errno's value where a read
// through the C library would give the same reason, the system's own
// words otherwise. Windows only; defined in WindowsFiles.cpp.
#pragma once

#include "platform/FileSystem.h"
#include "platform/Wide.h"

#include <string>

namespace zeltcrypt_tool::platform {

// Windows refuses to open a folder with "Access is denied"; name tells it
// from a file that denies the caller.
int ErrnoFor(DWORD error, const std::wstring& name);
Failure FailureFor(DWORD error);

}  // namespace zeltcrypt_tool::platform
