// A file's facts as the replacing primitives report them, from its stat.
// Private to unix/.
#pragma once

#include "platform/Replacing.h"

#include <sys/stat.h>

namespace zeltcrypt_tool::platform {

inline Kind KindOf(const struct stat& info)
{
    return S_ISREG(info.st_mode) ? Kind::Regular : S_ISDIR(info.st_mode) ? Kind::Folder : Kind::Other;
}

inline void FillFacts(const struct stat& info, Facts& facts)
{
    facts.kind = KindOf(info);
    facts.id = FileId{true, static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
    facts.links = static_cast<unsigned long>(info.st_nlink);
    facts.size = static_cast<uint64_t>(info.st_size);
    facts.modified = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    facts.changed = static_cast<int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    facts.pipe = S_ISFIFO(info.st_mode);
}

}  // namespace zeltcrypt_tool::platform
