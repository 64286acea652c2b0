// The temporary files that exist now, removed should the tool be ended by a
// signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT; on Windows Ctrl-C or a closed
// console) before it renames or removes them itself.
#pragma once

#include <string>

namespace zeltcrypt_tool {

#if defined(_WIN32)
void ListTemporary(const std::string& path);  // a file just created
#else
// mkstemp(pattern), the name listed at once with no signal in between; the
// descriptor, or -1 with errno set.
int CreateListedTemporary(std::string& pattern);
#endif
// After the file was renamed or removed.
void UnlistTemporary(const std::string& path);

}  // namespace zeltcrypt_tool
