// Windows' error codes as the platform layer's one convention
// (platform/Errors.h): translated here once, for every primitive. Private
// to win/.
#pragma once

#include "platform/Errors.h"
#include "platform/win/Wide.h"

namespace zeltcrypt_tool::platform {

// errno's value where the C library would give the same reason, a code of
// platform/Errors.h where it has one, ErrorSystem - error otherwise.
int TranslateError(DWORD error);
// The last error of the thread, translated.
inline int LastError()
{
    return TranslateError(GetLastError());
}

// Whether name is a device's in any spelling (NUL, nul.txt, COM1:, AUX .,
// \\.\COM1): such a name reaches the device in every folder.
bool IsDeviceName(const std::string& name);

}  // namespace zeltcrypt_tool::platform
