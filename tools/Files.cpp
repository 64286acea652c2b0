#include "Files.h"

#include "Messages.h"
#include "platform/Platform.h"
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

Start StartOf(const char* bytes, size_t size)
{
    if (size >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF')))
        return Start::Utf16;
    if (size >= 3 && bytes[0] == '\xEF' && bytes[1] == '\xBB' && bytes[2] == '\xBF')
        return Start::Utf8Mark;
    return Start::Plain;
}

std::string Utf16Refusal(const std::string& subject, const std::string& shownName)
{
    return subject + " is UTF-16 text (it starts with a UTF-16 byte order mark); save it as UTF-8: " +
        Utf8Advice(shownName, true);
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
    m_line.Reserve(MaxLine + 2);  // so that it never moves
}

LineReader::~LineReader()
{
    zeltcrypt::Wipe(m_chunk, sizeof m_chunk);
}

LineReader::Got LineReader::Next()
{
    m_line.Clear();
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
            const Start start = StartOf(m_chunk, m_have);
            if (start == Start::Utf16)
                return Got::Utf16;
            if (start == Start::Utf8Mark) {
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
            m_line.Append(start, taken);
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
        m_line.Clear();
        return Got::Overlong;
    }
    return Got::Line;
}

bool ReadKeyFileStart(const std::string& name, size_t limit, Secret& content)
{
    const int fd = platform::OpenForReading(name, false);
    if (fd < 0)
        return false;
    char chunk[256];
    content.Reserve(limit + sizeof chunk);  // never moves
    const size_t most = platform::IsRegularDescriptor(fd) ? sizeof chunk : 1;
    bool ok = true;
    while (content.size() < limit && content.Text().find('\n') == std::string::npos) {
        const size_t want = limit - content.size() < most ? limit - content.size() : most;
        const long got = platform::ReadSome(fd, chunk, want);
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        content.Append(chunk, static_cast<size_t>(got));
    }
    const int error = errno;
    zeltcrypt::Wipe(chunk, sizeof chunk);
    platform::CloseDescriptor(fd);
    errno = error;
    return ok;
}

}  // namespace zeltcrypt_tool
