// What the tool does differently on POSIX systems and on Windows, behind
// one header: a file per platform implements it (unix/Process.cpp,
// win/Process.cpp).
// Everywhere else the tool is the same program.
#pragma once

#include "platform/Secret.h"

#include <cstddef>
#include <string>
#include <vector>

namespace zeltcrypt_tool::platform {

// The process as the tool needs it, before it opens any file. Standard
// input, output and error that were closed (as a daemon or a service
// manager may start it) are given the null device, so that no file the
// tool opens becomes one of them and takes its messages. On POSIX systems: while it holds
// secrets it leaves no core dump behind, and a write beyond the file size
// limit fails with EFBIG instead of killing it. On Windows, which writes no
// core dump unasked: standard input and output as bytes, so that no CR is
// added before a LF on the way out (a CRLF line would gain a second CR) and
// no Ctrl-Z is taken as the end.
void PrepareProcess();

// The program's arguments as UTF-8. Windows hands a program its arguments
// in the ANSI code page unless the manifest's UTF-8 code page took effect
// (from Windows 10 1903 on); they are read there as UTF-16 instead, so that
// the same text typed anywhere gives the same bytes.
std::vector<std::string> Arguments(int argc, char** argv);

// Whether an argument asks for help in the platform's own manner ("-?",
// and "/?" on Windows), as --help does.
bool IsHelpSwitch(const std::string& argument);

// File arguments with their wildcards expanded where no shell did it
// (Windows: cmd.exe passes "*.txt" as it stands), in the order of their
// names. A pattern that matches no file is named in unmatched.
std::vector<std::string> ExpandWildcards(const std::vector<std::string>& files, std::string& unmatched);

// An environment variable's value, as UTF-8, into value. false when it is
// not set.
bool ReadEnvironment(const char* name, Secret& value);

// size bytes from the system's generator of secrets (getrandom,
// BCryptGenRandom). false with errno set when it has none to give.
bool FillRandom(unsigned char* bytes, size_t size);

// Writes all of bytes to the descriptor fd. A Windows console (standard
// output or error on one) gets them as UTF-16 text, so that it shows UTF-8
// in any code page; files, pipes and devices get the bytes. false with
// errno set.
bool WriteAll(int fd, const char* bytes, size_t size);

// The line end of new output: what the platform's text files use.
extern const char* const NewLine;

// The shell that the platform's users type commands in, with the programs
// that come with it: a POSIX shell, or Windows' cmd.exe and PowerShell.
// The tool above words its advice for it.
enum class Shell { Posix, Windows };
extern const Shell UsersShell;

}  // namespace zeltcrypt_tool::platform
