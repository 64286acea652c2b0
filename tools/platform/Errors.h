// The one error convention of the platform layer: a primitive returns 0 when
// it did what it says, and otherwise a code. Codes are errno's values on
// every platform (Windows' own errors are translated once, in
// win/Errors.cpp); what errno has no value for has a code of its own below.
// The platform only reports a code; the tool above says it to the user.
#pragma once

#include <string>

namespace zeltcrypt_tool::platform {

// Another program holds the file open without sharing it (Windows).
constexpr int ErrorInUse = -1001;
// The file is marked read-only (Windows).
constexpr int ErrorReadOnly = -1002;
// The name is a device's (AUX, COM1, NUL:, \\.\...), not a file's (Windows).
constexpr int ErrorDevice = -1003;
// In a folder that others may write and only owners may delete from: a
// symbolic link, or a file of any kind, that another user placed there.
constexpr int ErrorForeignLink = -1004;
constexpr int ErrorForeignFile = -1005;
// Replacing the file would give it another owner, or another group.
constexpr int ErrorOtherOwner = -1006;
constexpr int ErrorOtherGroup = -1007;
// The file is no longer what was opened: written into or renamed meanwhile.
constexpr int ErrorChanged = -1008;
// An extended attribute of the file could not be given to its replacement.
constexpr int ErrorAttribute = -1009;
// The file system can neither swap two names nor give a file a second one.
constexpr int ErrorCannotKeep = -1010;
// A Windows error that errno has no value for: ErrorSystem - its number.
constexpr int ErrorSystem = -1000000;

// The system's own words for a code that is errno's or ErrorSystem's
// (strerror, FormatMessage); empty for the codes above.
std::string SystemReason(int error);

}  // namespace zeltcrypt_tool::platform
