// Which copy of the zeltcrypt library the tool runs with. The library
// exports its two functions and nothing else, so its version is read from
// the file that the system loaded: the real name of the shared object on
// POSIX systems (libzeltcrypt.so.1 links to libzeltcrypt.so.1.2.0), the
// version resource of zeltcrypt.dll on Windows.
#pragma once

#include <string>

namespace zeltcrypt_tool::platform {

// The loaded library's version, "1.2.0"; empty when its file does not say.
std::string LoadedLibraryVersion();

}  // namespace zeltcrypt_tool::platform
