#include "Messages.h"

#include "Text.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"

#include <cerrno>
#include <cstring>

namespace zeltcrypt_tool {

void Say(const std::string& message)
{
    const std::string line = "zeltcrypt: " + message + "\n";
    platform::WriteAll(2, line.data(), line.size());
}

void Warn(const std::string& message)
{
    Say("warning: " + message);
}

void Fail(int status, const std::string& message)
{
    Say(message);
    Leave(status);
}

void Leave(int status)
{
    throw Exit{status};
}

std::string ReasonFor(int error)
{
    switch (error) {
    case platform::ErrorInUse: return "the file is in use by another program";
    case platform::ErrorReadOnly: return "the file is read-only";
    case platform::ErrorDevice: return "the name of a device, not of a file";
    case ELOOP: return "too many levels of symbolic links (a link loop?)";
    default: return std::strerror(error);
    }
}

void FailWithErrno(const std::string& name, int error)
{
    Fail(ExitRefused, name + ": " + ReasonFor(error));
}

std::string InputName(const std::string& name)
{
    return name == "-" ? "standard input" : EscapeName(name);
}

std::string OutputName(const std::string& name)
{
    return name == "-" ? "standard output" : EscapeName(name);
}

std::string FileName(const std::string& name)
{
    return EscapeName(name);
}

std::string LineName(const std::string& source, size_t number)
{
    return EscapeName(source) + ":" + std::to_string(number);
}

}  // namespace zeltcrypt_tool
