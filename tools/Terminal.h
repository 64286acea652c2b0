// Secrets asked for on the terminal: the controlling terminal (/dev/tty, or
// the console on Windows), never standard input, so that a prompt works with
// the input redirected, as ssh and gpg do. What is typed is not echoed, and
// the terminal is restored however the prompt ends: an answer, the end of
// input, an error, or SIGINT, SIGTERM, SIGHUP and SIGQUIT, which then end the
// tool as they would have. After SIGTSTP and fg the prompt is shown again,
// hidden again. (The prompt itself is the platform's: platform/Prompt.h.)
#pragma once

#include "platform/Prompt.h"
#include "platform/Secret.h"

#include <string>

namespace zeltcrypt_tool {

using platform::InputIsTerminal;  // whether standard input is a terminal

struct Question {
    const char* prompt;
    const char* repeatPrompt;  // asked too, when not null; the answers must agree
    const char* what;          // "password", "key text": what messages call the answer
    int emptyRetries;          // how often an empty answer is asked again before it is refused
};

// One answer to the prompt and, with repeatPrompt, a second one that must
// agree ("the <what>s entered differ" otherwise). An empty answer (Enter
// pressed, as easily twice as once) is no answer: it is asked for again,
// then refused ("the <what> is empty"). Fails, with the reason said, when
// there is no terminal (status 2) or the input ends first.
Secret AskTwiceIfNeeded(const Question& question);

}  // namespace zeltcrypt_tool
