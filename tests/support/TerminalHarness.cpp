#include "TerminalHarness.h"

#include "ToolProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>

namespace tool_harness {
namespace {

int StatusOf(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

}  // namespace

Terminal::Terminal(std::vector<std::string> args, const std::string& stdoutPath,
                   const std::string& stdinPath)
{
    ExecArguments command(ToolCommand(std::move(args)), {});
    m_child = forkpty(&m_master, nullptr, nullptr, nullptr);
    if (m_child != 0)
        return;
    // As a shell runs a job: the session leader waits while the tool runs
    // in a process group of its own in the foreground, so that a stop
    // stops it (a stop of an orphaned group would be discarded).
    RedirectInChild(stdoutPath, 1, O_WRONLY | O_CREAT | O_TRUNC);
    if (!stdinPath.empty())
        RedirectInChild(stdinPath, 0, O_RDONLY);
    signal(SIGTTOU, SIG_IGN);
    const pid_t tool = fork();
    if (tool == 0) {
        setpgid(0, 0);
        tcsetpgrp(2, getpid());
        signal(SIGTTOU, SIG_DFL);
        command.Exec();
    }
    setpgid(tool, tool);
    tcsetpgrp(2, tool);
    int status = 0;
    while (waitpid(tool, &status, WUNTRACED) == tool && WIFSTOPPED(status)) {
    }
    tcsetpgrp(2, getpgrp());
    if (WIFSIGNALED(status)) {
        signal(WTERMSIG(status), SIG_DFL);
        kill(getpid(), WTERMSIG(status));
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 125);
}

Terminal::~Terminal()
{
    if (m_child > 0 && waitpid(m_child, nullptr, WNOHANG) == 0) {
        kill(m_child, SIGKILL);
        waitpid(m_child, nullptr, 0);
    }
    if (m_master >= 0)
        close(m_master);
}

bool Terminal::WaitFor(const std::string& text, size_t times)
{
    const auto shown = [&] {
        size_t count = 0;
        for (size_t at = m_screen.find(text); at != std::string::npos; at = m_screen.find(text, at + text.size()))
            ++count;
        return count >= times;
    };
    char buffer[256];
    while (!shown()) {
        pollfd ready{m_master, POLLIN, 0};
        if (poll(&ready, 1, 20000) <= 0)
            return false;
        const ssize_t n = read(m_master, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        m_screen.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

void Terminal::Type(const std::string& text)
{
    ASSERT_EQ(write(m_master, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

bool Terminal::Echoes() const
{
    // The settings live on the terminal's own side, not the master's.
    const int slave = open(ptsname(m_master), O_RDWR | O_NOCTTY);
    termios settings {};
    tcgetattr(slave, &settings);
    close(slave);
    return (settings.c_lflag & ECHO) != 0;
}

void Terminal::SetEcho(bool on)
{
    const int slave = open(ptsname(m_master), O_RDWR | O_NOCTTY);
    termios settings {};
    tcgetattr(slave, &settings);
    settings.c_lflag = on ? settings.c_lflag | ECHO : settings.c_lflag & ~static_cast<tcflag_t>(ECHO);
    tcsetattr(slave, TCSANOW, &settings);
    close(slave);
}

pid_t Terminal::Job() const
{
    return tcgetpgrp(m_master);
}

// To the job in the terminal's foreground, as the terminal sends Ctrl-C.
void Terminal::Signal(int signal)
{
    const pid_t job = tcgetpgrp(m_master);
    kill(job > 0 ? -job : m_child, signal);
}

int Terminal::Wait()
{
    // Drains the terminal, so that the tool never blocks on writing to it.
    WaitFor(std::string(1, '\x7f') + "never shown");
    int status = 0;
    if (waitpid(m_child, &status, WNOHANG) == 0) {
        kill(m_child, SIGKILL);
        waitpid(m_child, &status, 0);
    }
    m_child = -1;
    return StatusOf(status);
}

}  // namespace tool_harness
