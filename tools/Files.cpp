#include "Files.h"

#include "platform/Secret.h"

#include <cerrno>
#include <cstring>

namespace zeltcrypt_tool {

FileId IdOf(const std::string& name)
{
    return name == "-" ? platform::IdOfDescriptor(0) : platform::IdOfFile(name);
}

FileId IdOfStandardOutput()
{
    return platform::IdOfDescriptor(1);
}

FileId IdOfStandardError()
{
    return platform::IdOfDescriptor(2);
}

InputFile::~InputFile()
{
    if (m_owned && m_fd >= 0)
        platform::CloseDescriptor(m_fd);
}

bool InputFile::Open(const std::string& name)
{
    if (name == "-") {
        m_fd = 0;
        m_owned = false;
        return true;
    }
    m_fd = platform::OpenForReading(name);
    m_owned = m_fd >= 0;
    return m_owned;
}

void InputFile::Adopt(int fd)
{
    m_fd = fd;
    m_owned = true;
}

long InputFile::Read(char* into, size_t size)
{
    return platform::ReadSome(m_fd, into, size);
}

LineReader::LineReader(InputFile& input) : m_input(input)
{
    m_line.reserve(MaxLine + 2);  // so that it never moves
}

LineReader::~LineReader()
{
    Wipe(m_line);
    zeltcrypt::Wipe(m_chunk, sizeof m_chunk);
}

LineReader::Got LineReader::Next()
{
    m_line.clear();
    bool ended = false;
    bool seen = false, overlong = false;
    for (;;) {
        if (m_at == m_have) {
            const long got = m_input.Read(m_chunk, sizeof m_chunk);
            if (got < 0)
                return Got::Error;
            if (got == 0) {
                if (!seen)
                    return Got::End;
                break;  // a last line without a line end
            }
            m_at = 0;
            m_have = static_cast<size_t>(got);
        }
        if (!m_started) {
            // The byte order mark is in the first read unless the input
            // trickles in a byte at a time; then it is taken as bytes.
            m_started = true;
            if (m_have >= 2 && ((m_chunk[0] == '\xFF' && m_chunk[1] == '\xFE') ||
                                (m_chunk[0] == '\xFE' && m_chunk[1] == '\xFF')))
                return Got::Utf16;
            if (m_have >= 3 && m_chunk[0] == '\xEF' && m_chunk[1] == '\xBB' && m_chunk[2] == '\xBF') {
                m_at = 3;
                m_droppedMark = true;
                if (m_at == m_have)
                    continue;
            }
        }
        seen = true;
        const char* start = m_chunk + m_at;
        const size_t available = m_have - m_at;
        const void* end = std::memchr(start, '\n', available);
        const size_t taken = end ? static_cast<size_t>(static_cast<const char*>(end) - start) : available;
        // Room for the line and the "\r" before its "\n".
        if (!overlong && m_line.size() + taken > MaxLine + 1)
            overlong = true;
        if (!overlong)
            m_line.append(start, taken);
        m_at += taken;
        if (end) {
            ++m_at;
            ended = true;
            break;
        }
    }
    const size_t before = m_line.size();
    if (!overlong)
        DropCarriageReturn(m_line);
    const bool crlf = m_line.size() < before;
    m_ended = ended;
    if (ended)  // a last line without one keeps the line end before it
        m_lineEnd = crlf ? "\r\n" : "\n";
    if (overlong || m_line.size() > MaxLine) {
        Wipe(m_line);
        return Got::Overlong;
    }
    return Got::Line;
}

bool ReadKeyFileStart(const std::string& name, size_t limit, std::string& content)
{
    const int fd = platform::OpenForReading(name, false);
    if (fd < 0)
        return false;
    char chunk[256];
    content.reserve(limit + sizeof chunk);  // never moves, so no copy is left behind
    const size_t most = platform::IsRegularDescriptor(fd) ? sizeof chunk : 1;
    bool ok = true;
    while (content.size() < limit && content.find('\n') == std::string::npos) {
        const size_t want = limit - content.size() < most ? limit - content.size() : most;
        const long got = platform::ReadSome(fd, chunk, want);
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        content.append(chunk, static_cast<size_t>(got));
    }
    const int error = errno;
    zeltcrypt::Wipe(chunk, sizeof chunk);
    platform::CloseDescriptor(fd);
    errno = error;
    return ok;
}

}  // namespace zeltcrypt_tool
