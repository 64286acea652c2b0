// The temporary files that exist now, removed should the tool be ended by a
// signal (those of unix/Signals.h; on Windows Ctrl-C or a closed console)
// before it renames or removes them itself. The list is kept once
// (TemporaryFiles.cpp); how the removal is kept from running while the list
// changes, and what runs it, is each platform's (unix/Temporaries.cpp,
// win/Temporaries.cpp).
#pragma once

#include <string>

namespace zeltcrypt_tool::platform {

// While one lives, the removal cannot run: a file is created and listed in
// its time as one step, with no signal in between, and the list is never
// seen half changed.
class TemporariesHeld {
public:
    TemporariesHeld();
    ~TemporariesHeld();
    TemporariesHeld(const TemporariesHeld&) = delete;
    TemporariesHeld& operator=(const TemporariesHeld&) = delete;

    // A file just created or named.
    void List(const std::string& path) const;

private:
    alignas(16) unsigned char m_saved[128];  // the signal mask to restore, on POSIX systems
};

// After the file was renamed or removed.
void UnlistTemporary(const std::string& path);

// For the platform's removal, which runs with the list held: every listed
// file removed by RemoveNamed, which is safe in a signal handler.
void RemoveListedTemporaries();
void RemoveNamed(const std::string& path);

}  // namespace zeltcrypt_tool::platform
