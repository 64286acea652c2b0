// The tool's own messages on standard error, behind "zeltcrypt: ", and its
// one way out when it refuses: the message is said, then Exit carries the
// status up to main, and on the way the destructors wipe secrets, remove
// temporary files and let locks go. (Messages about one line of an input,
// "NAME:LINE: message", and check's report are the batch's.)
#pragma once

#include <string>

namespace zeltcrypt_tool {

constexpr int ExitSuccess = 0;
constexpr int ExitRefused = 1;  // refused input, or a read or write failed
constexpr int ExitUsage = 2;

void Say(const std::string& message);
void Warn(const std::string& message);

struct Exit {
    int status;
};
[[noreturn]] void Fail(int status, const std::string& message);
// "NAME: the system's reason" for the errno value of a failed call; status 1.
[[noreturn]] void FailWithErrno(const std::string& name, int error);

}  // namespace zeltcrypt_tool
