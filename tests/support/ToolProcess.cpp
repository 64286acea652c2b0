/*
 * Runs a program with its standard streams bound to files, in one of two builds chosen by
 * platform. StartProcess returns at once with a Process, which WaitProcess uses up when it
 * collects the status. On Windows the files are opened by the parent and inherited; on POSIX
 * systems the forked child opens them itself, then applies the limits and executes. A program that
 * cannot be executed shows up as status 127 from WaitProcess on both.
 */
#include "ToolProcess.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tool_harness {

#if defined(_WIN32)

namespace {

std::wstring Wide(const std::string& utf8)
{
    // MultiByteToWideChar treats a length of 0 as an error, so empty text is answered here.
    // Otherwise the first call measures and the second converts; with an explicit length no
    // terminating null is counted.
    if (utf8.empty())
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

// An argument as CommandLineToArgvW will split it back: quoted, with the
// backslashes before a quote doubled.
std::wstring Quoted(const std::wstring& argument)
{
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are held back until the next character shows what they mean. Before a quote,
        // n of them become 2n + 1, the last one escaping the quote: one becomes three. Before
        // anything else they stay as they are.
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    // Backslashes at the end stand before the closing quote, so they are doubled, or they would
    // escape it.
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

HANDLE Inheritable(const std::string& path, DWORD access, DWORD disposition)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    // Sharing everything lets a test read, write or delete the file while the program still holds
    // it. A failure gives INVALID_HANDLE_VALUE.
    return CreateFileW(Wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       &inherit, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

Process StartProcess(const std::vector<std::string>& command, const std::vector<std::string>& environment,
                     const ProcessStreams& streams, const PosixLimits&)
{
    std::wstring line;
    for (const auto& word : command)
        line += (line.empty() ? L"" : L" ") + Quoted(Wide(word));
    // The variables a Windows program needs to start, then the run's own.
    std::wstring block;
    for (const wchar_t* name : {L"SystemRoot", L"PATH"}) {
        wchar_t value[32768];
        const DWORD n = GetEnvironmentVariableW(name, value, 32768);
        // A value that does not fit returns the size it needs, 32768 or more, and an unset
        // variable returns 0; both are left out.
        if (n > 0 && n < 32768)
            block += std::wstring(name) + L"=" + value + L'\0';
    }
    for (const auto& variable : environment)
        block += Wide(variable) + L'\0';
    // Each variable ends with a null, and one more null ends the block.
    block += L'\0';
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = Inheritable(streams.in, GENERIC_READ, OPEN_EXISTING);
    // With FILE_APPEND_DATA alone, each write goes to the end of the file, and OPEN_ALWAYS keeps
    // what it held; CREATE_ALWAYS empties it.
    startup.hStdOutput = Inheritable(streams.out, streams.appendOut ? FILE_APPEND_DATA : GENERIC_WRITE,
                                     streams.appendOut ? OPEN_ALWAYS : CREATE_ALWAYS);
    startup.hStdError = Inheritable(streams.err, GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE* const standard[] = {&startup.hStdInput, &startup.hStdOutput, &startup.hStdError};
    for (const int fd : streams.closed) {
        // fd indexes the three handles, so it must be 0, 1 or 2. The invalid value also keeps the
        // loop at the end from closing the handle twice.
        CloseHandle(*standard[fd]);
        *standard[fd] = INVALID_HANDLE_VALUE;
    }
    PROCESS_INFORMATION info{};
    Process process;
    // CreateProcessW may write into the command line, so it gets the string's own buffer. With no
    // program name given, it takes the program from the line's first word.
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                       CREATE_UNICODE_ENVIRONMENT | DETACHED_PROCESS, block.data(), nullptr, &startup, &info)) {
        CloseHandle(info.hThread);
        process.id = static_cast<long>(info.dwProcessId);
        process.handle = info.hProcess;
    }
    // The child has its own inherited copies; these would otherwise keep the files open in the
    // test process.
    for (HANDLE h : {startup.hStdInput, startup.hStdOutput, startup.hStdError})
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    return process;
}

Ended WaitProcess(Process& process)
{
    // No handle means that the program never started, or was already waited for.
    if (!process.handle)
        return {127, 0};
    WaitForSingleObject(process.handle, INFINITE);
    DWORD code = 127;
    GetExitCodeProcess(process.handle, &code);
    CloseHandle(process.handle);
    process.handle = nullptr;
    return {static_cast<int>(code), 0};
}

#else

void RedirectInChild(const std::string& path, int fd, int flags)
{
    const int opened = open(path.c_str(), flags, 0600);
    if (opened < 0)
        _exit(126);
    dup2(opened, fd);
    close(opened);
}

ExecArguments::ExecArguments(std::vector<std::string> command, std::vector<std::string> environment)
    : m_command(std::move(command)), m_environment(std::move(environment))
{
    // The pointers lead into the member strings' own buffers, so those strings must not change or
    // move afterwards. exec needs the null pointer that ends each array.
    for (auto& word : m_command)
        m_argv.push_back(word.data());
    m_argv.push_back(nullptr);
    for (auto& variable : m_environment)
        m_envp.push_back(variable.data());
    m_envp.push_back(nullptr);
}

void ExecArguments::Exec()
{
    // Returns only on failure. The PATH searched is the calling process's, not one in m_envp.
    execvpe(m_argv[0], m_argv.data(), m_envp.data());
    _exit(127);
}

Process StartProcess(const std::vector<std::string>& command, const std::vector<std::string>& environment,
                     const ProcessStreams& streams, const PosixLimits& limits)
{
    ExecArguments arguments(command, environment);
    Process process;
    process.id = fork();
    if (process.id == 0) {
        setsid();  // no controlling terminal: nothing to prompt on
        // The streams are opened before root is dropped, so the files may lie where only root can
        // open them.
        RedirectInChild(streams.in, 0, O_RDONLY);
        RedirectInChild(streams.out, 1, O_WRONLY | O_CREAT | (streams.appendOut ? O_APPEND : O_TRUNC));
        RedirectInChild(streams.err, 2, O_WRONLY | O_CREAT | O_TRUNC);
        // Closed after the redirections, so the file for a closed output stream still exists and
        // reads as empty.
        for (const int fd : streams.closed)
            close(fd);
        // The group goes first: once the user is no longer root, it could not be changed. Without
        // root the run keeps its own user.
        if (limits.asNobody && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(125);
        // 0 is a real limit; only a negative value means none. The limit survives exec, and a
        // write past it raises SIGXFSZ.
        if (limits.fileSizeLimit >= 0) {
            const rlimit limit{static_cast<rlim_t>(limits.fileSizeLimit),
                               static_cast<rlim_t>(limits.fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        arguments.Exec();
    }
    return process;
}

Ended WaitProcess(Process& process)
{
    int status = 0;
    rusage usage {};
    // wait4 also reports the resources used, which the peak memory below comes from.
    wait4(static_cast<pid_t>(process.id), &status, 0, &usage);
    process.id = -1;
    // An exit with 3 gives 3; an end by SIGKILL, signal 9, gives -9.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status), usage.ru_maxrss};
}

#endif

}  // namespace tool_harness
