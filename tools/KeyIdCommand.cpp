// key-id: the key id of the key text, on standard output.
#include "Commands.h"

#include "KeyId.h"
#include "KeyText.h"
#include "Messages.h"
#include "platform/Secret.h"
#include "platform/Platform.h"

#include <cerrno>
#include <cstring>

namespace zeltcrypt_tool {

void ShowKeyId(const Options& options)
{
    const Secret key =
        FindKeyText({"key text", "--key-file", options.keyFile, "ZELTCRYPT_KEY", "Key text: ", false}, {});
    const std::string id = KeyIdOf(key.Text());
    const std::string line = id + platform::NewLine;
    if (!platform::WriteAll(1, line.data(), line.size()))
        FailWithErrno(OutputName("-"), errno ? errno : EIO);
}

}  // namespace zeltcrypt_tool
