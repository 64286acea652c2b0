// The list of temporary files itself, the same on every platform
// (TemporaryFiles.h); each platform's file guards it and removes them.
#include "platform/TemporaryFiles.h"

#include <algorithm>
#include <vector>

namespace zeltcrypt_tool::platform {
namespace {

std::vector<std::string> temporaries;  // changed only while a TemporariesHeld lives

}  // namespace

void TemporariesHeld::List(const std::string& path) const
{
    temporaries.push_back(path);
}

void UnlistTemporary(const std::string& path)
{
    const TemporariesHeld held;
    temporaries.erase(std::remove(temporaries.begin(), temporaries.end(), path), temporaries.end());
}

void RemoveListedTemporaries()
{
    for (const auto& path : temporaries)
        RemoveNamed(path);
}

}  // namespace zeltcrypt_tool::platform
