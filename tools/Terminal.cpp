#include "Terminal.h"

#include "KeyText.h"

#include <cstdio>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace zeltcrypt_tool {
namespace {

#if defined(_WIN32)
// Echo off on the console for as long as the object lives.
class QuietTerminal {
public:
    QuietTerminal() : m_input(GetStdHandle(STD_INPUT_HANDLE))
    {
        m_ok = GetConsoleMode(m_input, &m_saved) != 0;
        if (m_ok)
            SetConsoleMode(m_input, m_saved & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    }
    ~QuietTerminal()
    {
        if (m_ok)
            SetConsoleMode(m_input, m_saved);
        std::fputc('\n', stderr);  // the line end the user typed was not echoed
    }
    bool Ok() const { return m_ok; }

private:
    HANDLE m_input;
    DWORD m_saved = 0;
    bool m_ok = false;
};
#else
class QuietTerminal {
public:
    QuietTerminal()
    {
        m_ok = tcgetattr(STDIN_FILENO, &m_saved) == 0;
        if (!m_ok)
            return;
        termios quiet = m_saved;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        quiet.c_lflag |= ECHONL;
        // Echo goes off before the prompt shows, so nothing typed after it
        // is echoed; what was typed ahead of the prompt is discarded.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    // Keeps what was typed after the answer.
    ~QuietTerminal()
    {
        if (m_ok)
            tcsetattr(STDIN_FILENO, TCSANOW, &m_saved);
    }
    bool Ok() const { return m_ok; }

private:
    termios m_saved{};
    bool m_ok = false;
};
#endif

}  // namespace

bool InputIsTerminal()
{
#if defined(_WIN32)
    return _isatty(_fileno(stdin)) != 0;
#else
    return isatty(STDIN_FILENO) != 0;
#endif
}

std::optional<std::string> AskHidden(const char* prompt)
{
    std::string line;
    int c = EOF;
    {
        const QuietTerminal quiet;
        if (!quiet.Ok())
            return std::nullopt;
        std::fprintf(stderr, "%s", prompt);
        std::fflush(stderr);
        while ((c = std::getchar()) != EOF && c != '\n')
            line += static_cast<char>(c);
    }
    if (c != '\n') {
        Wipe(line);
        return std::nullopt;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

}  // namespace zeltcrypt_tool
