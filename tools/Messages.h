// The tool's own messages on standard error, behind "zeltcrypt: ", and its
// one way out when it refuses: the message is said, then Exit carries the
// status up to main, and on the way the destructors wipe secrets, remove
// temporary files and let locks go. (Messages about one line of an input,
// "NAME:LINE: message", and check's report are the lines' own:
// Conversions.h, Verdicts.h.) File names are shown here too, so that no
// byte of a name can fake another message.
#pragma once

#include <cstddef>
#include <string>

namespace zeltcrypt_tool {
namespace platform {
struct OtherReaders;
}

constexpr int ExitSuccess = 0;
constexpr int ExitRefused = 1;  // refused input, or a read or write failed
constexpr int ExitUsage = 2;

void Say(const std::string& message);
void Warn(const std::string& message);
// What the tool shows on standard output beside results (help, the
// version, a dry run's diff): new output, with the platform's line ends. A
// failed write fails the run.
void ShowOnStandardOutput(const std::string& text);

struct Exit {
    int status;
};
[[noreturn]] void Fail(int status, const std::string& message);
// The way out when the reasons were said already, a line or a file at a time.
[[noreturn]] void Leave(int status);
// "NAME: the reason" for the errno value of a failed call; status 1. name
// is shown as it is: callers pass it through one of the names below.
[[noreturn]] void FailWithErrno(const std::string& name, int error);
// The reason for a code of the platform's (platform/Errors.h) or of
// Replacement.h.
std::string ReasonFor(int error);

// How messages name a file, its control characters escaped: "standard
// input" or "standard output" for "-", the name itself otherwise.
std::string InputName(const std::string& name);
std::string OutputName(const std::string& name);
std::string FileName(const std::string& name);
// "NAME:LINE", the start of every message about one line of an input ("-"
// for standard input, in the manner of compilers).
std::string LineName(const std::string& source, size_t number);

// How the platform's users turn a file into UTF-8, in the commands of
// their shell: advice that follows "save it as UTF-8". fromUtf16: the file
// is UTF-16 text, else it is in a legacy code page.
std::string Utf8Advice(const std::string& shownName, bool fromUtf16);
// The refusal of an input in UTF-16 (Start::Utf16 of Files.h), subject
// naming it ("the key file NAME", or its name), with how to save it as
// UTF-8 on the platform.
std::string Utf16Refusal(const std::string& subject, const std::string& shownName);
// A line of help that sets an environment variable and runs command, as
// the platform's users type it.
std::string VariableExample(const char* variable, const char* command);
// Who besides its owner may read a file ("mode 0644", "Everyone"), and
// what its owner can do about it.
std::string ReadersName(const platform::OtherReaders& readers);
std::string ReadersRemedy(const platform::OtherReaders& readers);

}  // namespace zeltcrypt_tool
