// The tool on a pseudo-terminal, driven by what appears on it (POSIX
// systems only).
#pragma once

#include "ToolHarness.h"

#include <sys/types.h>

#include <string>
#include <vector>

namespace tool_harness {

class Terminal {
public:
    // Starts the tool with args; its standard input is stdinPath when
    // given, else the terminal.
    Terminal(std::vector<std::string> args, const std::string& stdoutPath,
             const std::string& stdinPath = "");
    ~Terminal();
    // false after 20 s without text shown the given number of times
    bool WaitFor(const std::string& text, size_t times = 1);
    void Type(const std::string& text);
    bool Echoes() const;                    // the terminal's echo setting
    void SetEcho(bool on);                  // as a shell does when it takes the terminal back
    void Signal(int signal);
    int Wait();                             // exit status, or -signal
    pid_t Job() const;  // the tool's process, in the terminal's foreground
    const std::string& Screen() const { return m_screen; }

private:
    int m_master = -1;
    pid_t m_child = -1;
    std::string m_screen;
};

}  // namespace tool_harness
