// The temporary files removed on an ending signal on POSIX systems, the
// signals blocked while the list changes (TemporaryFiles.h).
#include "platform/TemporaryFiles.h"

#include "platform/unix/Signals.h"

#include <csignal>
#include <new>

#include <unistd.h>

namespace zeltcrypt_tool::platform {
namespace {

void RemoveTemporariesOnSignal(int signal)
{
    RemoveListedTemporaries();
    std::signal(signal, SIG_DFL);
    raise(signal);  // delivered as the handler returns: the tool ends as it would have
}

void InstallRemoval()
{
    struct sigaction action {};
    action.sa_handler = RemoveTemporariesOnSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : EndingSignals)
        sigaddset(&action.sa_mask, signal);
    for (const int signal : EndingSignals) {
        struct sigaction previous {};
        // A signal the caller ignores stays ignored.
        if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN)
            sigaction(signal, &action, nullptr);
    }
}

sigset_t* Saved(unsigned char* storage)
{
    return std::launder(reinterpret_cast<sigset_t*>(storage));
}

}  // namespace

void RemoveNamed(const std::string& path)
{
    unlink(path.c_str());
}

TemporariesHeld::TemporariesHeld() : m_saved()
{
    static_assert(sizeof(sigset_t) <= sizeof m_saved, "room for a signal mask");
    static const bool installed = (InstallRemoval(), true);
    (void)installed;
    new (m_saved) sigset_t;
    sigset_t ending;
    sigemptyset(&ending);
    for (const int signal : EndingSignals)
        sigaddset(&ending, signal);
    sigprocmask(SIG_BLOCK, &ending, Saved(m_saved));
}

TemporariesHeld::~TemporariesHeld()
{
    sigprocmask(SIG_SETMASK, Saved(m_saved), nullptr);
}

}  // namespace zeltcrypt_tool::platform
