// Secrets asked for on the terminal, once or twice (Terminal.h).
#include "Terminal.h"

#include "Files.h"
#include "Messages.h"
#include "platform/Secret.h"

namespace zeltcrypt_tool {
namespace {

constexpr const char* NoTerminal = "there is no terminal to ask on";

// Returns only with an answer: the cases without a break rely on Fail and Leave not returning.
Secret AskOnce(const char* prompt)
{
    Secret line;
    switch (platform::AskHidden(prompt, line)) {
    case platform::Prompted::Answer: break;
    case platform::Prompted::NoTerminal: Fail(ExitUsage, NoTerminal);
    case platform::Prompted::Ended: Fail(ExitRefused, "no answer was entered");
    case platform::Prompted::Interrupted: Leave(ExitRefused);  // the signal said nothing
    }
    DropCarriageReturn(line);
    return line;
}

}  // namespace

Secret AskTwiceIfNeeded(const Question& question)
{
    const std::string the = std::string("the ") + question.what;
    Secret first = AskOnce(question.prompt);
    // With emptyRetries 1, a first empty answer is asked for again and a second one is refused, so
    // the prompt is shown twice at most.
    for (int retries = question.emptyRetries; first.empty(); --retries) {
        if (retries == 0)
            Fail(ExitRefused, the + " is empty");
        Say(the + " is empty; type it again");
        first = AskOnce(question.prompt);
    }
    // Reached only with a first answer that is not empty, so an empty repeat counts as a
    // difference. A mismatch is refused at once, without another try.
    if (question.repeatPrompt && !(AskOnce(question.repeatPrompt) == first))
        Fail(ExitRefused, the + "s entered differ");
    return first;
}

}  // namespace zeltcrypt_tool
