// Files rewritten in place: what each must be, its repeats dropped, and
// the order in which they are locked (InPlace.h).
#include "InPlace.h"

#include "Messages.h"
#include "Output.h"
#include "platform/FileSystem.h"

#include <algorithm>

namespace zeltcrypt_tool {

void RequireRewritableInPlace(const std::string& name)
{
    if (!IsRegularFile(name) || platform::DescriptorOfName(name) >= 0)
        Fail(ExitUsage, "--in-place rewrites regular files by their names; " + InputName(name) + " is not one");
}

std::vector<size_t> KeepFirstNameOfEachFile(const std::vector<std::string>& names, std::vector<FileId>& ids)
{
    std::vector<size_t> kept;
    for (size_t i = 0; i < names.size(); ++i) {
        const FileId id = IdOf(names[i]);
        const auto first = std::find(ids.begin(), ids.end(), id);
        if (first != ids.end()) {
            Warn(InputName(names[i]) + " is " + InputName(names[kept[static_cast<size_t>(first - ids.begin())]]) +
                 " again; it is rewritten once");
            continue;
        }
        kept.push_back(i);
        ids.push_back(id);
    }
    return kept;
}

void PrepareInIdentityOrder(const std::vector<Output*>& outputs, const std::vector<FileId>& ids)
{
    std::vector<size_t> order(outputs.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return ids[a] < ids[b]; });
    for (size_t i = 0; i < order.size(); ++i) {
        // Sorted, the names of one file stand side by side.
        if (i > 0 && ids[order[i - 1]] == ids[order[i]])
            Fail(ExitRefused, InputName(outputs[order[i]]->Name()) + " is given twice; it is rewritten once");
        outputs[order[i]]->Prepare(true);
    }
}

}  // namespace zeltcrypt_tool
