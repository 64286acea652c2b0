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

std::string Failure(const std::string& name, int error)
{
    return name + ": " + std::strerror(error);
}

}  // namespace zeltcrypt_tool
