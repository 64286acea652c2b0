/*
 * Keeps a list of temporary paths and unlinks them when one of EndingSignals ends the tool. The
 * first TemporariesHeld installs the handler. Each one blocks those signals while it lives, so
 * that the handler does not walk the list halfway through a change.
 */
#include "platform/TemporaryFiles.h"

#include "platform/PosixSignals.h"

#include <algorithm>
#include <csignal>
#include <new>
#include <vector>

#include <unistd.h>

namespace zeltcrypt_tool::platform {
namespace {

std::vector<std::string> temporaries;  // changed only while a TemporariesHeld lives

void RemoveTemporariesOnSignal(int signal)
{
    for (const auto& path : temporaries)
        unlink(path.c_str());
    std::signal(signal, SIG_DFL);
    raise(signal);  // delivered as the handler returns: the tool ends as it would have
}

void InstallRemoval()
{
    struct sigaction action {};
    action.sa_handler = RemoveTemporariesOnSignal;
    sigemptyset(&action.sa_mask);
    // One ending signal holds back the others while the handler runs, so a second cannot cut the
    // removal short.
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
    // Puts back the mask found at construction rather than unblocking: a hold inside another
    // leaves the signals blocked until the outer one ends.
    sigprocmask(SIG_SETMASK, Saved(m_saved), nullptr);
}

void TemporariesHeld::List(const std::string& path) const
{
    temporaries.push_back(path);
}

void UnlistTemporary(const std::string& path)
{
    const TemporariesHeld held;
    // Drops every entry equal to path; the file itself is not touched.
    temporaries.erase(std::remove(temporaries.begin(), temporaries.end(), path), temporaries.end());
}

}  // namespace zeltcrypt_tool::platform
