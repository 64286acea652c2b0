/*
 * Starts the built tool in child processes and hands its exit status, output and peak memory back
 * to the tests. A plain run goes through Launch, which redirects the child's standard streams to
 * files and execs the tool, and Await, which reaps it and reads those files back; Run joins the
 * two. Terminal puts a session leader between the test and the tool, as a shell would, and
 * collects what appears on the pseudo-terminal in m_screen. On both routes the child becomes the
 * tool or ends by _exit or a signal, so it does not return into the test program.
 */
#include "ToolHarness.h"

#include "zeltcrypt/zeltcrypt.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tool_harness {
namespace {

// The built executable, behind the emulator when the build is for another
// machine.
std::vector<std::string> ToolCommand(std::vector<std::string> args)
{
    std::vector<std::string> command;
    std::istringstream emulator(ZELTCRYPT_EMULATOR);
    for (std::string word; emulator >> word;)
        command.push_back(word);
    command.push_back(ZELTCRYPT_TOOL);
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

// execvpe, for the PATH search that an emulator's bare name needs.
[[noreturn]] void Exec(std::vector<std::string> command, std::vector<std::string> environment)
{
    // The pointers reach into the strings of the two by-value vectors, which stay alive and
    // unmoved until exec replaces the process.
    std::vector<char*> argv, envp;
    for (auto& a : command)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    execvpe(argv[0], argv.data(), envp.data());
    // _exit, not exit: the forked copy must not run the test program's exit handlers or flush its
    // buffered output a second time.
    _exit(127);
}

// Exit code 2 comes back as 2, death by SIGINT as -2, so tests can tell the two apart.
int StatusOf(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

void Redirect(const std::string& path, int fd, int flags)
{
    const int opened = open(path.c_str(), flags, 0600);
    if (opened < 0)
        _exit(126);
    dup2(opened, fd);
    close(opened);
}

}  // namespace

void ToolTest::SetUp()
{
    char pattern[] = "/tmp/zeltcrypt-tool-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    chmod(m_dir.c_str(), 0755);  // a dropped user still reaches the files
}

void ToolTest::TearDown()
{
    std::filesystem::remove_all(m_dir);
}

std::string ToolTest::File(const std::string& name, const std::string& content, int mode)
{
    const std::string path = m_dir + "/" + name;
    // The temporary stream closes at the end of this statement, so the content is written before
    // chmod, and a mode such as 0000 cannot block it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    chmod(path.c_str(), static_cast<mode_t>(mode));
    return path;
}

std::string ToolTest::KeyFile(const std::string& name, const std::string& content)
{
    return File(name, content, 0600);
}

std::string ToolTest::Slurp(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

int ToolTest::ModeOf(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

Outcome ToolTest::Run(std::vector<std::string> args, const std::string& input,
                      std::vector<std::string> environment)
{
    RunOptions options;
    options.input = input;
    options.environment = std::move(environment);
    return Run(std::move(args), options);
}

Outcome ToolTest::Run(std::vector<std::string> args, const RunOptions& options)
{
    return Await(Launch(std::move(args), options));
}

Started ToolTest::Launch(std::vector<std::string> args, const RunOptions& options)
{
    // The number keeps the hidden files of runs side by side apart.
    static int launches = 0;
    const std::string tag = std::to_string(++launches);
    const std::string in = options.stdinPath.empty() ? File(".stdin" + tag, options.input) : options.stdinPath;
    const bool capture = options.stdoutPath.empty();
    const std::string out = capture ? m_dir + "/.stdout" + tag : options.stdoutPath;
    const std::string err = m_dir + "/.stderr" + tag;
    std::vector<std::string> environment = options.environment;
    if (!options.preload.empty()) {
        std::string list;
        for (const auto& library : options.preload)
            list += (list.empty() ? "" : ":") + library;
        environment.push_back("LD_PRELOAD=" + list);
    }
    const pid_t child = fork();
    if (child == 0) {
        setsid();  // no controlling terminal: nothing to prompt on
        Redirect(in, 0, O_RDONLY);
        Redirect(out, 1, O_WRONLY | O_CREAT | (options.appendStdout ? O_APPEND : O_TRUNC));
        Redirect(err, 2, O_WRONLY | O_CREAT | O_TRUNC);
        // The group goes first, since a process that has given up root may no longer change it.
        // The streams are opened before, with the rights of the test program.
        if (options.asNobody && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(125);
        if (options.fileSizeLimit >= 0) {
            const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit),
                               static_cast<rlim_t>(options.fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        Exec(ToolCommand(args), environment);
    }
    return {child, out, err, capture};
}

Outcome ToolTest::Await(const Started& run)
{
    int status = 0;
    rusage usage {};
    wait4(run.pid, &status, 0, &usage);
    Outcome outcome{StatusOf(status), run.capture ? Slurp(run.out) : "", Slurp(run.err), usage.ru_maxrss};
    // An output path chosen by the caller stays, for the test to read.
    if (run.capture)
        unlink(run.out.c_str());
    unlink(run.err.c_str());
    return outcome;
}

Terminal::Terminal(std::vector<std::string> args, const std::string& stdoutPath,
                   const std::string& stdinPath)
{
    m_child = forkpty(&m_master, nullptr, nullptr, nullptr);
    if (m_child != 0)
        return;
    // As a shell runs a job: the session leader waits while the tool runs
    // in a process group of its own in the foreground, so that a stop
    // stops it (a stop of an orphaned group would be discarded).
    Redirect(stdoutPath, 1, O_WRONLY | O_CREAT | O_TRUNC);
    if (!stdinPath.empty())
        Redirect(stdinPath, 0, O_RDONLY);
    // Handing over the foreground from a background group raises SIGTTOU, which would stop the
    // caller. An ignored signal stays ignored across exec, so the tool's side sets the default
    // back first.
    signal(SIGTTOU, SIG_IGN);
    const pid_t tool = fork();
    if (tool == 0) {
        setpgid(0, 0);
        tcsetpgrp(2, getpid());
        signal(SIGTTOU, SIG_DFL);
        Exec(ToolCommand(args), {});
    }
    // Both sides set the group and the foreground, so that it holds whichever of them runs first.
    setpgid(tool, tool);
    tcsetpgrp(2, tool);
    int status = 0;
    // Under WUNTRACED a stop also ends waitpid; the loop goes on waiting until the tool exits or
    // dies.
    while (waitpid(tool, &status, WUNTRACED) == tool && WIFSTOPPED(status)) {
    }
    tcsetpgrp(2, getpgrp());
    if (WIFSIGNALED(status)) {
        // Dies of the tool's own signal, so that Wait sees -2 for a tool ended by SIGINT.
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

bool Terminal::WaitFor(const std::string& text)
{
    char buffer[256];
    // The 20 seconds start again after each read, and text that came earlier still matches, since
    // m_screen keeps it.
    while (m_screen.find(text) == std::string::npos) {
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

pid_t Terminal::Job() const
{
    return tcgetpgrp(m_master);
}

// To the job in the terminal's foreground, as the terminal sends Ctrl-C.
void Terminal::Signal(int signal)
{
    const pid_t job = tcgetpgrp(m_master);
    // A negative number addresses the whole process group; without a foreground job the signal
    // goes to the session leader.
    kill(job > 0 ? -job : m_child, signal);
}

int Terminal::Wait()
{
    // Drains the terminal, so that the tool never blocks on writing to it.
    WaitFor(std::string(1, '\x7f') + "never shown");
    int status = 0;
    // Still running after the drain: it is killed and reported as -9.
    if (waitpid(m_child, &status, WNOHANG) == 0) {
        kill(m_child, SIGKILL);
        waitpid(m_child, &status, 0);
    }
    // Reaped, so the destructor must not wait for or kill this number again.
    m_child = -1;
    return StatusOf(status);
}

std::string LibraryText(const std::string& key, const std::string& password)
{
    char text[ZELTCRYPT_OUT_SIZE];
    EXPECT_EQ(EncryptPassword(key.c_str(), password.c_str(), text, sizeof text), ZELTCRYPT_OK);
    return text;
}

}  // namespace tool_harness
