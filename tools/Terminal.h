// Secrets asked for on the terminal: the controlling terminal (/dev/tty, or
// the console on Windows), never standard input, so that a prompt works with
// the input redirected, as ssh and gpg do. What is typed is not echoed, and
// the terminal is restored however the prompt ends: an answer, the end of
// input, an error, or SIGINT, SIGTERM, SIGHUP and SIGQUIT, which then end the
// tool as they would have. After SIGTSTP and fg the prompt is shown again,
// hidden again.
#pragma once

#include <string>

namespace zeltcrypt_tool {

// Whether standard input is a terminal.
bool InputIsTerminal();

// One answer to prompt and, with repeatPrompt, a second one that must agree
// ("the <what> entered differ" otherwise). Fails, with the reason said,
// when there is no terminal (status 2) or the input ends first.
std::string AskTwiceIfNeeded(const char* prompt, const char* repeatPrompt, const char* what);

}  // namespace zeltcrypt_tool
