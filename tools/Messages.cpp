#include "Messages.h"

#include "Replacement.h"
#include "Text.h"
#include "platform/Errors.h"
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
    case platform::ErrorReadOnly: return "the file is read-only (clear it with attrib -r, or in Properties)";
    case platform::ErrorDevice: return "the name of a device, not of a file";
    case platform::ErrorForeignLink:
        return "a symbolic link of another user in a folder that others may write; not followed";
    case platform::ErrorForeignFile:
        return "another user's file in a folder that others may write; not written into";
    case platform::ErrorOtherOwner: return "the file belongs to another user; replacing it would make it yours";
    case platform::ErrorOtherGroup:
        return "the file's group is not one of yours; replacing it would change its group";
    case platform::ErrorChanged:
        return "the file changed while it was being converted; it was left as it is now";
    case platform::ErrorAttribute: return "its extended attributes could not be given to the new file";
    case platform::ErrorCannotKeep:
        return "its file system can neither swap files nor give one a second name, so it could not be "
               "replaced undoably; rewrite such files one at a time";
    case ErrorDanglingLink: return "not writing through a symbolic link to a missing file";
    case ErrorAppeared: return "a file of that name appeared meanwhile; it was left as it is";
    case ErrorNotPutBack:
        return "the file changed while it was being converted, and the other writer's change could not be put "
               "back";
    case ELOOP: return "too many levels of symbolic links (a link loop?)";
    default: return platform::SystemReason(error);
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
