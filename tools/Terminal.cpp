#include "Terminal.h"

#include "Files.h"
#include "Messages.h"
#include "platform/Secret.h"

namespace zeltcrypt_tool {
namespace {

constexpr const char* NoTerminal = "there is no terminal to ask on";

std::string AskOnce(const char* prompt)
{
    // One string returned on every path, so that it is never copied.
    std::string line;
    line.reserve(SecretCapacity);
    switch (platform::AskHidden(prompt, line)) {
    case platform::Prompted::Answer: break;
    case platform::Prompted::NoTerminal: Wipe(line); Fail(ExitUsage, NoTerminal);
    case platform::Prompted::Ended: Wipe(line); Fail(ExitRefused, "no answer was entered");
    case platform::Prompted::Interrupted: Wipe(line); Leave(ExitRefused);  // the signal said nothing
    }
    DropCarriageReturn(line);
    return line;
}

}  // namespace

std::string AskTwiceIfNeeded(const Question& question)
{
    const std::string the = std::string("the ") + question.what;
    // One string returned on every path, so that it is never copied.
    std::string first = AskOnce(question.prompt);
    for (int retries = question.emptyRetries; first.empty(); --retries) {
        if (retries == 0)
            Fail(ExitRefused, the + " is empty");
        Say(the + " is empty; type it again");
        first = AskOnce(question.prompt);
    }
    if (question.repeatPrompt) {
        bool same = false;
        try {
            std::string second = AskOnce(question.repeatPrompt);
            same = first == second;
            Wipe(second);
        } catch (const Exit&) {
            Wipe(first);
            throw;
        }
        if (!same) {
            Wipe(first);
            Fail(ExitRefused, the + "s entered differ");
        }
    }
    return first;
}

}  // namespace zeltcrypt_tool
