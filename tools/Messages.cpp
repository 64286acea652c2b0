// The words of the tool's own messages, of the reasons for every error
// code, and of its advice to the platform's users; how it names files
// (Messages.h).
#include "Messages.h"

#include "Replacement.h"
#include "Text.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zeltcrypt_tool {

void Say(const std::string& message)
{
    // The prefix, the message and the line end are joined first, so that the whole line goes to
    // descriptor 2 in one call and not in three.
    const std::string line = "zeltcrypt: " + message + "\n";
    platform::WriteAll(2, line.data(), line.size());
}

void Warn(const std::string& message)
{
    Say("warning: " + message);
}

void ShowOnStandardOutput(const std::string& text)
{
    // The text is built anew with each "\n" turned into the platform's line end: where that is
    // "\r\n", the 4 bytes "a\nb\n" become 6. Callers therefore pass plain "\n", since a "\r\n" of
    // their own would come out as "\r\r\n".
    std::string native;
    for (char c : text)
        native += c == '\n' ? std::string(platform::NewLine) : std::string(1, c);
    // A failed write that left errno at 0 is reported as EIO, so that the message still names an
    // error.
    if (!platform::WriteAll(1, native.data(), native.size()))
        FailWithErrno(OutputName("-"), errno ? errno : EIO);
}

void Fail(int status, const std::string& message)
{
    // Said before the throw, because Exit carries a status and no text.
    Say(message);
    Leave(status);
}

void Leave(int status)
{
    throw Exit{status};
}

std::string ReasonFor(int error)
{
    // One switch serves the platform's codes, those of Replacement.h and plain errno values, so
    // their numbers must not overlap: two equal case labels would not compile. A code without
    // words of its own here falls to SystemReason.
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
    // Just the exact name "-" means the stream; "./-" is shown as a file's name.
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

std::string Utf8Advice(const std::string& shownName, bool fromUtf16)
{
    // fromUtf16 matters in this branch alone, where iconv has to be told the source encoding. The
    // PowerShell advice writes to a new name ending in ".utf8", so the original stays, and takes
    // FullName because .NET resolves a relative path against the process's directory, which need
    // not be PowerShell's current location.
    if (platform::UsersShell == platform::Shell::Posix)
        return std::string("convert it with iconv -f ") + (fromUtf16 ? "UTF-16" : "WINDOWS-1252") + " -t UTF-8 " +
               shownName;
    // Set-Content -Encoding utf8 writes a byte order mark in Windows
    // PowerShell 5.1, which would make another key: .NET's WriteAllText
    // writes none in 5.1 and in 7 alike.
    return "open it in Notepad and save it with the encoding UTF-8, or in PowerShell: $t = Get-Content -Raw '" +
           shownName + "'; [IO.File]::WriteAllText((New-Item -Force '" + shownName + ".utf8').FullName, $t)";
}

std::string Utf16Refusal(const std::string& subject, const std::string& shownName)
{
    return subject + " is UTF-16 text (it starts with a UTF-16 byte order mark); save it as UTF-8: " +
        Utf8Advice(shownName, true);
}

std::string VariableExample(const char* variable, const char* command)
{
    // A POSIX shell takes the assignment in front of the command, for that command alone. The
    // other form needs two lines, since set is a command of its own.
    if (platform::UsersShell == platform::Shell::Posix)
        return std::string("  ") + variable + "=... " + command + "\n";
    return std::string("  set ") + variable + "=...  (PowerShell: $env:" + variable + " = '...')\n  " + command +
           "\n";
}

std::string ReadersName(const platform::OtherReaders& readers)
{
    // A group's name, when there is one, goes before the mode. ReadersRemedy makes the same test,
    // so that the two halves of a warning fit together; change them together.
    if (!readers.group.empty())
        return readers.group;
    char mode[16];
    // Four octal digits with leading zeros, so 420 gives "mode 0644": 9 characters and the zero
    // byte, within the 16.
    std::snprintf(mode, sizeof mode, "mode %04o", readers.mode);
    return mode;
}

std::string ReadersRemedy(const platform::OtherReaders& readers)
{
    return readers.group.empty() ? "chmod 600 it" : "let only your account read it (Properties, Security)";
}

}  // namespace zeltcrypt_tool
