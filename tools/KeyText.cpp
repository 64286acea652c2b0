#include "KeyText.h"

#include "zeltcrypt/Wipe.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

namespace zeltcrypt_tool {
namespace {

void StripLineEnd(std::string& line)
{
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
}

// Reads one line from the terminal on standard input with echo off, and
// restores the terminal whatever happens.
std::optional<std::string> AskHidden(const char* prompt)
{
    termios saved;
    if (tcgetattr(STDIN_FILENO, &saved) != 0)
        return std::nullopt;
    termios quiet = saved;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    quiet.c_lflag |= ECHONL;
    // Echo goes off before the prompt shows, so nothing typed after it is
    // echoed; what was typed ahead of the prompt is discarded.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    std::fprintf(stderr, "%s", prompt);
    std::fflush(stderr);
    std::string line;
    int c;
    while ((c = std::getchar()) != EOF && c != '\n')
        line += static_cast<char>(c);
    const bool ended = c == '\n';
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);  // keeps what was typed after the answer
    if (!ended) {
        Wipe(line);
        return std::nullopt;
    }
    StripLineEnd(line);
    return line;
}

}  // namespace

void Wipe(std::string& secret)
{
    zeltcrypt::Wipe(secret.data(), secret.size());
    secret.clear();
}

std::optional<std::string> FindKeyText(const KeySource& source, std::string& error)
{
    if (!source.file.empty()) {
        std::ifstream file(source.file, std::ios::binary);
        std::string line;
        if (!file || (!std::getline(file, line) && !file.eof())) {
            error = "cannot read the key file " + source.file;
            return std::nullopt;
        }
        StripLineEnd(line);
        return line;
    }
    if (const char* value = std::getenv(source.environment))
        return std::string(value);
    if (!isatty(STDIN_FILENO)) {
        error = std::string("no key text: give a key file or set ") + source.environment;
        return std::nullopt;
    }
    auto first = AskHidden(source.prompt);
    if (!first) {
        error = "no key text was entered";
        return std::nullopt;
    }
    if (source.confirm) {
        auto second = AskHidden("Repeat the key text: ");
        const bool same = second && *second == *first;
        if (second)
            Wipe(*second);
        if (!same) {
            Wipe(*first);
            error = "the key texts entered differ";
            return std::nullopt;
        }
    }
    return first;
}

}  // namespace zeltcrypt_tool
