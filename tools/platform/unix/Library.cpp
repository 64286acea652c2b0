// The loaded library's version, from the real name of the file that the
// dynamic loader took EncryptPassword from.
#include "platform/Library.h"

#include "zeltcrypt/zeltcrypt.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

namespace zeltcrypt_tool::platform {

std::string LoadedLibraryVersion()
{
    void* address = nullptr;
    const auto function = &EncryptPassword;
    std::memcpy(&address, &function, sizeof address);
    Dl_info info;
    if (!dladdr(address, &info) || !info.dli_fname)
        return "";
    char* real = realpath(info.dli_fname, nullptr);
    if (!real)
        return "";
    const std::string path = real;
    std::free(real);
    const std::string name = path.substr(path.rfind('/') + 1);
    // libzeltcrypt.so.1 itself, a copy and no link, says only its ABI.
    const size_t suffix = name.find(".so.");
    if (suffix == std::string::npos || name.find('.', suffix + 4) == std::string::npos)
        return "";
    return name.substr(suffix + 4);
}

}  // namespace zeltcrypt_tool::platform
