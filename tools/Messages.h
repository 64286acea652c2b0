// Everything the tool says goes to standard error behind "zeltcrypt: ".
#pragma once

#include <string>

namespace zeltcrypt_tool {

constexpr int ExitSuccess = 0;
constexpr int ExitRefused = 1;  // refused input, or a read or write failed
constexpr int ExitUsage = 2;

void Say(const std::string& message);
void Warn(const std::string& message);

// "NAME: the system's reason" for the errno value of a failed call.
std::string Failure(const std::string& name, int error);

}  // namespace zeltcrypt_tool
