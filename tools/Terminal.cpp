#include "Terminal.h"

#include "Files.h"
#include "Messages.h"
#include "Secret.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace zeltcrypt_tool {
namespace {

constexpr const char* NoTerminal = "there is no terminal to ask on";

#if defined(_WIN32)

std::string AskOnce(const char* prompt)
{
    const HANDLE input = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, 0, nullptr);
    DWORD saved = 0;
    if (input == INVALID_HANDLE_VALUE || !GetConsoleMode(input, &saved)) {
        if (input != INVALID_HANDLE_VALUE)
            CloseHandle(input);
        Fail(ExitUsage, NoTerminal);
    }
    SetConsoleMode(input, (saved | ENABLE_LINE_INPUT) & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    std::fprintf(stderr, "%s", prompt);
    std::fflush(stderr);
    // Read as UTF-16 and handed on as UTF-8, whatever the console's code
    // page: the bytes a key file or the variable give for the same text.
    std::wstring wide;
    wide.reserve(256);  // so that no copy of what is typed is left behind as it grows
    wchar_t c;
    DWORD got = 0;
    bool ended = false;
    while (ReadConsoleW(input, &c, 1, &got, nullptr) && got == 1) {
        if (c == L'\n') {
            ended = true;
            break;
        }
        wide += c;
    }
    SetConsoleMode(input, saved);
    CloseHandle(input);
    std::string line;
    if (!wide.empty()) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                             nullptr, nullptr);
        line.reserve(std::max(static_cast<size_t>(size) + 1, SecretCapacity));
        line.resize(static_cast<size_t>(size));
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), line.data(), size, nullptr,
                            nullptr);
        SecureZeroMemory(wide.data(), wide.size() * sizeof(wchar_t));
    }
    std::fputc('\n', stderr);  // the Enter typed was not echoed
    if (!ended) {
        Wipe(line);
        Fail(ExitRefused, "no answer was entered");
    }
    DropCarriageReturn(line);
    return line;
}

#else

volatile sig_atomic_t caught = 0;

void Catch(int signal)
{
    caught = signal;
}

const int Watched[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU};
constexpr int WatchedCount = sizeof Watched / sizeof Watched[0];

// The terminal with echo off and the signals caught, for one prompt. The
// handler only notes the signal: the read loop then stops, the terminal and
// the handlers are put back, and the signal is sent again.
class HiddenPrompt {
public:
    explicit HiddenPrompt(int fd) : m_fd(fd)
    {
        caught = 0;
        struct sigaction action {};
        action.sa_handler = Catch;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        for (int i = 0; i < WatchedCount; ++i)
            sigaction(Watched[i], &action, &m_handlers[i]);
        m_ok = tcgetattr(m_fd, &m_saved) == 0;
        if (m_ok) {
            termios quiet = m_saved;
            quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHOE | ECHOK));
            quiet.c_lflag |= ECHONL | ICANON;
            // Echo goes off before the prompt shows; what was typed ahead
            // of it is discarded rather than taken as the answer.
            tcsetattr(m_fd, TCSAFLUSH, &quiet);
        }
    }
    ~HiddenPrompt()
    {
        if (m_ok)
            tcsetattr(m_fd, TCSANOW, &m_saved);
        for (int i = 0; i < WatchedCount; ++i)
            sigaction(Watched[i], &m_handlers[i], nullptr);
    }
    bool Ok() const { return m_ok; }

private:
    int m_fd;
    termios m_saved{};
    struct sigaction m_handlers[WatchedCount];
    bool m_ok = false;
};

enum class Read { Line, End, Signal };

// Waits in poll(), which a signal always interrupts (SA_RESTART or not) and
// which wakes up now and then besides, so that a caught signal is seen
// before the next byte is read.
Read ReadLine(int fd, std::string& line)
{
    char c;
    for (;;) {
        if (caught)
            return Read::Signal;
        pollfd ready{fd, POLLIN, 0};
        const int events = poll(&ready, 1, 100);
        if (caught)
            return Read::Signal;
        if (events < 0 && errno != EINTR)
            return Read::End;
        if (events <= 0)
            continue;
        const ssize_t got = read(fd, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return Read::End;
        if (c == '\n')
            return Read::Line;
        AppendSecret(line, c);
    }
}

std::string AskOnce(const char* prompt)
{
    for (;;) {
        const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            Fail(ExitUsage, NoTerminal);
        std::string line;
        line.reserve(SecretCapacity);
        Read how;
        int signal;
        {
            const HiddenPrompt hidden(fd);
            if (!hidden.Ok()) {
                close(fd);
                Fail(ExitUsage, NoTerminal);
            }
            if (write(fd, prompt, std::char_traits<char>::length(prompt)) < 0) {
                // Nowhere to show the prompt; the answer is still read.
            }
            how = ReadLine(fd, line);
            signal = caught;
        }
        close(fd);
        if (how == Read::Line) {
            DropCarriageReturn(line);
            return line;
        }
        Wipe(line);
        if (how == Read::End)
            Fail(ExitRefused, "no answer was entered");
        // The terminal is as it was and the tool's handlers are gone: the
        // signal now does what it would have done. A stop returns here after
        // fg, and the prompt starts again.
        kill(getpid(), signal);
        if (signal != SIGTSTP && signal != SIGTTIN && signal != SIGTTOU)
            Leave(ExitRefused);  // a caught signal that did not end the tool, which said nothing
    }
}

#endif

}  // namespace

bool InputIsTerminal()
{
#if defined(_WIN32)
    // _isatty is true of every character device, NUL included.
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
#else
    return isatty(STDIN_FILENO) != 0;
#endif
}

std::string AskTwiceIfNeeded(const Question& question)
{
    const std::string the = std::string("the ") + question.what;
    // One string returned on every path, so that it is never copied.
    std::string first = AskOnce(question.prompt);
    for (int retries = question.emptyRetries; first.empty(); --retries) {
        if (retries == 0)
            Fail(ExitRefused, the + " is empty");
        Say(the + " is empty; type it again");
        first = AskOnce(question.prompt);
    }
    if (question.repeatPrompt) {
        bool same = false;
        try {
            std::string second = AskOnce(question.repeatPrompt);
            same = first == second;
            Wipe(second);
        } catch (const Exit&) {
            Wipe(first);
            throw;
        }
        if (!same) {
            Wipe(first);
            Fail(ExitRefused, the + "s entered differ");
        }
    }
    return first;
}

}  // namespace zeltcrypt_tool
