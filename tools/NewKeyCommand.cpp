// new-key: a fresh key text from the system's generator, on standard
// output or into a file for its owner alone, and its key id said.
#include "Commands.h"

#include "KeyId.h"
#include "Messages.h"
#include "Output.h"
#include "platform/Platform.h"
#include "platform/Secret.h"
#include "TextFormat.h"
#include "zeltcrypt/zeltcrypt.h"

#include <cerrno>
#include <cstring>
#include <string_view>

namespace zeltcrypt_tool {

void MakeNewKey(const Options& options)
{
    Output out(options.output.empty() ? "-" : options.output, Output::Kind::Key);
    out.Prepare();
    if (out.Exists() && !options.force)
        Fail(ExitRefused, OutputName(out.Name()) + " exists; --force replaces it, and the key text it holds "
                          "(rekey the texts made with it first)");
    // 16 characters of the Base64 alphabet, 6 random bits each: 96 bits, all
    // that 16 bytes of a text safe in any configuration file can hold.
    unsigned char random[ZELTCRYPT_KEY_BYTES];
    if (!platform::FillRandom(random, sizeof random))
        FailWithErrno("the system's generator of random numbers", errno);
    const std::string_view alphabet = zeltcrypt::Base64Alphabet;
    for (unsigned char bits : random)
        out.Buffer().Append(alphabet[bits & 63u]);
    zeltcrypt::Wipe(random, sizeof random);
    const std::string id = KeyIdOf(Secret(out.Buffer().Data(), out.Buffer().Size()).Text());
    out.Buffer().Append(platform::NewLine, std::strlen(platform::NewLine));
    WriteOutputs({&out});
    Say("key id " + id);
}

}  // namespace zeltcrypt_tool
