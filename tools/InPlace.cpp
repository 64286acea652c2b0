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
