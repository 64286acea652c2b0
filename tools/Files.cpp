#include "Files.h"

#include "KeyText.h"
#include "Messages.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace zeltcrypt_tool {
namespace {

bool ReadAll(std::FILE* file, std::string& content)
{
    char chunk[1 << 16];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        content.append(chunk, got);
    return !std::ferror(file);
}

bool WriteAll(int fd, const std::string& bytes)
{
    size_t at = 0;
    while (at < bytes.size()) {
#if defined(_WIN32)
        const int chunk = static_cast<int>(std::min<size_t>(bytes.size() - at, 1 << 20));
        const int wrote = _write(fd, bytes.data() + at, static_cast<unsigned>(chunk));
#else
        const ssize_t wrote = write(fd, bytes.data() + at, bytes.size() - at);
#endif
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        at += static_cast<size_t>(wrote);
    }
    return true;
}

std::string Shown(const std::string& name)
{
    return name == "-" ? "standard output" : name;
}

}  // namespace

bool ReadWholeFile(const std::string& name, std::string& content)
{
    if (name == "-")
        return ReadAll(stdin, content);
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (!file)
        return false;
    const bool ok = ReadAll(file, content);
    const int error = errno;
    std::fclose(file);
    errno = error;
    return ok;
}

bool SameFile(const std::string& a, const std::string& b)
{
#if defined(_WIN32)
    return a == b;
#else
    struct stat x {}, y {};
    const bool gotA = a == "-" ? fstat(STDIN_FILENO, &x) == 0 : stat(a.c_str(), &x) == 0;
    const bool gotB = b == "-" ? fstat(STDIN_FILENO, &y) == 0 : stat(b.c_str(), &y) == 0;
    return gotA && gotB && x.st_dev == y.st_dev && x.st_ino == y.st_ino && !S_ISCHR(x.st_mode);
#endif
}

Output::Output(std::string name, Kind kind, std::string keepModeOf)
    : m_name(std::move(name)), m_keepModeOf(std::move(keepModeOf)), m_kind(kind)
{
}

Output::~Output()
{
    if (m_kind == Kind::Passwords)
        Wipe(m_buffer);
    if (!m_temporary.empty())
        std::remove(m_temporary.c_str());
}

bool Output::Commit()
{
    if (m_name == "-") {
        std::fflush(stdout);
        if (!WriteAll(1, m_buffer)) {
            Say(Failure("standard output", errno));
            return false;
        }
        return true;
    }
#if defined(_WIN32)
    m_temporary = m_name + ".zeltcrypt-new";
    const int fd = _open(m_temporary.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                         _S_IREAD | _S_IWRITE);
    if (fd < 0) {
        const int error = errno;
        m_temporary.clear();
        Say(Failure(m_name, error));
        return false;
    }
    const bool ok = WriteAll(fd, m_buffer) && _close(fd) == 0;
    if (!ok || !MoveFileExA(m_temporary.c_str(), m_name.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        Say(Failure(m_name, ok ? EACCES : errno));
        return false;
    }
    m_temporary.clear();
    return true;
#else
    // mkstemp creates the file for the owner alone, as a file of passwords
    // must be; others get the mode a new file would have.
    std::string pattern = m_name + ".XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        Say(Failure(m_name, errno));
        return false;
    }
    m_temporary = pattern;
    mode_t mode = 0600;
    struct stat kept {};
    if (!m_keepModeOf.empty() && stat(m_keepModeOf.c_str(), &kept) == 0) {
        mode = kept.st_mode & 07777;
    } else if (m_kind == Kind::Texts) {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, m_buffer) && fsync(fd) == 0;
    int error = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && std::rename(m_temporary.c_str(), m_name.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        Say(Failure(Shown(m_name), error));
        return false;
    }
    m_temporary.clear();
    return true;
#endif
}

}  // namespace zeltcrypt_tool
