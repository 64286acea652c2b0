// The terminal, where a key text is asked for without echo.
#pragma once

#include <optional>
#include <string>

namespace zeltcrypt_tool {

// Whether standard input is a terminal (a console on Windows).
bool InputIsTerminal();

// Shows prompt on standard error and reads one line from the terminal on
// standard input with echo off, restoring the terminal whatever happens.
// Nothing when the input ends before a line does.
std::optional<std::string> AskHidden(const char* prompt);

}  // namespace zeltcrypt_tool
