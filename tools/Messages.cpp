#include "Messages.h"

#include <cstdio>
#include <cstring>

namespace zeltcrypt_tool {

void Say(const std::string& message)
{
    std::fprintf(stderr, "zeltcrypt: %s\n", message.c_str());
}

void Warn(const std::string& message)
{
    Say("warning: " + message);
}

void Fail(int status, const std::string& message)
{
    Say(message);
    throw Exit{status};
}

void FailWithErrno(const std::string& name, int error)
{
    Fail(ExitRefused, name + ": " + std::strerror(error));
}

}  // namespace zeltcrypt_tool
