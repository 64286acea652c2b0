// Secrets asked for on the terminal: the controlling terminal (/dev/tty, or
// the console on Windows), never standard input, so that a prompt works with
// the input redirected, as ssh and gpg do. What is typed is not echoed, and
// the terminal is restored however the prompt ends: an answer, the end of
// input, an error, or SIGINT, SIGTERM, SIGHUP and SIGQUIT, which then end the
// tool as they would have. After SIGTSTP and fg the prompt is shown again,
// hidden again, and after SIGSTOP and SIGCONT the echo is off again. One
// implementation for each platform (unix/Prompt.cpp, win/Prompt.cpp).
#pragma once

#include "platform/Secret.h"

namespace zeltcrypt_tool::platform {

// Whether standard input is a terminal (the null device is none).
bool InputIsTerminal();

enum class Prompted {
    Answer,       // answer holds the line typed, without its "\n"
    NoTerminal,   // there is none to ask on
    Ended,        // the input ended before a line did
    Interrupted,  // a signal came that did not end the tool
};

// One line typed without echo after prompt, into answer (empty before).
Prompted AskHidden(const char* prompt, Secret& answer);

}  // namespace zeltcrypt_tool::platform
