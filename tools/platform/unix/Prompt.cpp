// The hidden prompt on POSIX systems: the controlling terminal with echo
// off, and the ending signals and the stops handled (Prompt.h).
#include "platform/Prompt.h"

#include "platform/unix/Signals.h"

#include "platform/Secret.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace zeltcrypt_tool::platform {
namespace {

volatile sig_atomic_t caught = 0, continued = 0;

void Catch(int signal)
{
    caught = signal;
}

// A stop the tool cannot catch (SIGSTOP) leaves the terminal to the shell,
// which turns echo back on; the continuation turns it off again.
void NoteContinue(int)
{
    continued = 1;
}

// The ending signals and the stops, after which the prompt is hidden again.
constexpr int Stops[] = {SIGTSTP, SIGTTIN, SIGTTOU};
constexpr int EndingCount = sizeof EndingSignals / sizeof EndingSignals[0];
constexpr int WatchedCount = EndingCount + sizeof Stops / sizeof Stops[0];

int Watched(int i)
{
    return i < EndingCount ? EndingSignals[i] : Stops[i - EndingCount];
}

// The terminal with echo off and the signals caught, for one prompt. The
// handler only notes the signal: the read loop then stops, the terminal and
// the handlers are put back, and the signal is sent again.
class HiddenPrompt {
public:
    explicit HiddenPrompt(int fd) : m_fd(fd)
    {
        caught = 0;
        continued = 0;
        struct sigaction onContinue {};
        onContinue.sa_handler = NoteContinue;
        sigemptyset(&onContinue.sa_mask);
        sigaction(SIGCONT, &onContinue, &m_continueHandler);
        struct sigaction action {};
        action.sa_handler = Catch;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        for (int i = 0; i < WatchedCount; ++i) {
            sigaction(Watched(i), &action, &m_handlers[i]);
            if (m_handlers[i].sa_handler == SIG_IGN)  // a signal ignored stays ignored
                sigaction(Watched(i), &m_handlers[i], nullptr);
        }
        m_ok = tcgetattr(m_fd, &m_saved) == 0;
        if (m_ok) {
            m_quiet = m_saved;
            m_quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHOE | ECHOK));
            m_quiet.c_lflag |= ECHONL | ICANON;
            // Echo goes off before the prompt shows; what was typed ahead
            // of it is discarded rather than taken as the answer.
            tcsetattr(m_fd, TCSAFLUSH, &m_quiet);
        }
    }
    // After a continuation: echo off again, if the shell turned it on.
    void Requiet()
    {
        if (m_ok)
            tcsetattr(m_fd, TCSANOW, &m_quiet);
    }
    ~HiddenPrompt()
    {
        if (m_ok)
            tcsetattr(m_fd, TCSANOW, &m_saved);
        for (int i = 0; i < WatchedCount; ++i)
            sigaction(Watched(i), &m_handlers[i], nullptr);
        sigaction(SIGCONT, &m_continueHandler, nullptr);
    }
    bool Ok() const { return m_ok; }

private:
    int m_fd;
    termios m_saved{}, m_quiet{};
    struct sigaction m_handlers[WatchedCount];
    struct sigaction m_continueHandler {};
    bool m_ok = false;
};

enum class Read { Line, End, Signal };

// Waits in poll(), which a signal always interrupts (SA_RESTART or not) and
// which wakes up now and then besides, so that a caught signal is seen
// before the next byte is read.
Read ReadLine(int fd, HiddenPrompt& hidden, Secret& line)
{
    // The last character typed, wiped however the loop is left.
    struct Typed {
        char c;
    };
    zeltcrypt::Wiped<Typed> typed;
    char& c = typed.c;
    for (;;) {
        if (caught)
            return Read::Signal;
        if (continued) {
            continued = 0;
            hidden.Requiet();
        }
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
        line.Append(c);
    }
}

}  // namespace

bool InputIsTerminal()
{
    return isatty(STDIN_FILENO) != 0;
}

Prompted AskHidden(const char* prompt, Secret& answer)
{
    for (;;) {
        const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            return Prompted::NoTerminal;
        Read how;
        int signal;
        {
            HiddenPrompt hidden(fd);
            if (!hidden.Ok()) {
                close(fd);
                return Prompted::NoTerminal;
            }
            if (write(fd, prompt, std::char_traits<char>::length(prompt)) < 0) {
                // Nowhere to show the prompt; the answer is still read.
            }
            how = ReadLine(fd, hidden, answer);
            signal = caught;
        }
        close(fd);
        if (how == Read::Line)
            return Prompted::Answer;
        answer.Clear();
        if (how == Read::End)
            return Prompted::Ended;
        // The terminal is as it was and the tool's handlers are gone: the
        // signal now does what it would have done. A stop returns here after
        // fg, and the prompt starts again.
        kill(getpid(), signal);
        if (signal != SIGTSTP && signal != SIGTTIN && signal != SIGTTOU)
            return Prompted::Interrupted;
    }
}

}  // namespace zeltcrypt_tool::platform
