// The hidden prompt on Windows: the console read as UTF-16 without echo
// (Prompt.h).
#include "platform/Prompt.h"

#include "platform/Secret.h"

#include <algorithm>
#include <cstdio>

#include <windows.h>

namespace zeltcrypt_tool::platform {
namespace {

// What is typed grows as a secret does: copied into a larger block, and
// the old one wiped before it is freed.
void Append(std::wstring& wide, wchar_t c)
{
    if (wide.size() == wide.capacity()) {
        std::wstring larger;
        larger.reserve(2 * wide.capacity());
        larger = wide;
        zeltcrypt::Wipe(wide.data(), wide.size() * sizeof(wchar_t));
        wide.swap(larger);
    }
    wide += c;
}

}  // namespace

bool InputIsTerminal()
{
    // _isatty is true of every character device, NUL included.
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

Prompted AskHidden(const char* prompt, Secret& answer)
{
    const HANDLE input = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, 0, nullptr);
    DWORD saved = 0;
    if (input == INVALID_HANDLE_VALUE || !GetConsoleMode(input, &saved)) {
        if (input != INVALID_HANDLE_VALUE)
            CloseHandle(input);
        return Prompted::NoTerminal;
    }
    SetConsoleMode(input, (saved | ENABLE_LINE_INPUT) & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    std::fprintf(stderr, "%s", prompt);
    std::fflush(stderr);
    // Read as UTF-16 and handed on as UTF-8, whatever the console's code
    // page: the bytes a key file or the variable give for the same text.
    std::wstring wide;
    wide.reserve(256);
    struct Typed {
        wchar_t c;
    };
    zeltcrypt::Wiped<Typed> typed;  // the last character typed
    DWORD got = 0;
    bool ended = false;
    while (ReadConsoleW(input, &typed.c, 1, &got, nullptr) && got == 1) {
        if (typed.c == L'\n') {
            ended = true;
            break;
        }
        Append(wide, typed.c);
    }
    SetConsoleMode(input, saved);
    CloseHandle(input);
    if (!wide.empty()) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                             nullptr, nullptr);
        answer.Reserve(static_cast<size_t>(size) + 1);  // empty still: nothing moves
        answer.Resize(static_cast<size_t>(size));
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), answer.Bytes().data(), size,
                            nullptr, nullptr);
        zeltcrypt::Wipe(wide.data(), wide.size() * sizeof(wchar_t));
    }
    std::fputc('\n', stderr);  // the Enter typed was not echoed
    return ended ? Prompted::Answer : Prompted::Ended;
}

}  // namespace zeltcrypt_tool::platform
