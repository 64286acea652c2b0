// The tool's inputs: files told apart, an input read in pieces of whole
// lines, and a key file's start read with a bound (Files.h).
#include "Files.h"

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

InputFile::~InputFile()
{
    // Standard input is used but not owned, so it stays open for the rest of the process.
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

LineReader::LineReader(InputFile& input) : m_input(input) {}

LineReader::~LineReader()
{
    zeltcrypt::Wipe(m_chunk, sizeof m_chunk);
}

bool LineReader::Fill()
{
    const long got = m_input.Read(m_chunk, sizeof m_chunk);
    // The end and an error both set m_ended, so later calls of Next do not read again; m_error
    // alone tells them apart.
    if (got <= 0) {
        m_error = got < 0 ? errno : 0;
        m_ended = true;
        return false;
    }
    m_at = 0;
    m_have = static_cast<size_t>(got);
    if (!m_started) {
        // The byte order mark is in the first read unless the input
        // trickles in a byte at a time; then it is taken as bytes.
        m_started = true;
        const Start start = StartOf(m_chunk, m_have);
        if (start == Start::Utf16) {
            m_ended = true;
            // -1 marks UTF-16 and is no errno value; Next tests for it before it treats m_error as
            // one.
            m_error = -1;
            return false;
        }
        if (start == Start::Utf8Mark) {
            m_at = 3;
            m_droppedMark = true;
        }
    }
    return true;
}

LineReader::Got LineReader::Next(SecretBuffer& piece, size_t& lines, const char*& endBefore)
{
    piece.Clear();
    lines = 0;
    // Taken before m_end is updated below, so it describes the last line of the piece handed out
    // before.
    endBefore = m_end;
    piece.Append(m_carry.Data(), m_carry.Size());
    m_carry.Clear();
    size_t lineStart = 0;  // of the piece's unfinished line
    while (!m_ended) {
        if (m_at == m_have && !Fill())
            break;
        const char* start = m_chunk + m_at;
        const size_t available = m_have - m_at;
        if (m_skipping) {
            const auto* end = static_cast<const char*>(std::memchr(start, '\n', available));
            if (!end) {
                m_lastByte = start[available - 1];
                m_at = m_have;
                continue;
            }
            if (end > start)
                m_lastByte = end[-1];
            // With the 65 bytes kept when skipping began, this makes 66. A line of 100 bytes and
            // CRLF thus becomes 65 bytes, "\r" and "\n". If "\n" opens the chunk, m_lastByte still
            // comes from the chunk before.
            piece.Append(m_lastByte);
            m_skipping = false;
            m_at += static_cast<size_t>(end - start);  // the line end is taken below
            continue;
        }
        const size_t before = piece.Size();
        piece.Append(start, available);
        m_at = m_have;
        const char* added = piece.Data() + before;
        size_t count = 0;  // a loop the compiler turns into vector compares
        for (size_t i = 0; i < available; ++i)
            count += added[i] == '\n';
        lines += count;
        if (count)
            for (size_t i = available; i-- > 0;)
                if (added[i] == '\n') {
                    // An offset, not a pointer, because a later Append may move the piece's
                    // memory.
                    lineStart = before + i + 1;
                    break;
                }
        // One byte over MaxLine is allowed, since 64 bytes and a "\r" whose "\n" has not come yet
        // are no overlong line. Only the unfinished line is cut here; an overlong line that ends
        // within the chunk stays whole.
        if (piece.Size() - lineStart > MaxLine + 1) {
            m_lastByte = piece.Data()[piece.Size() - 1];
            piece.Shorten(lineStart + MaxLine + 1);
            m_skipping = true;
        }
        // The whole chunk is in the piece by now, so only the unfinished line, at most 65 bytes,
        // has to be carried over. With full reads of 65,536 bytes, the first stays below
        // PieceBytes and the second hands out the piece. m_skipping outlives the return, and the
        // next call goes on dropping the carried line's bytes.
        if (piece.Size() >= PieceBytes && lineStart > 0) {
            m_carry.Append(piece.Data() + lineStart, piece.Size() - lineStart);
            piece.Shorten(lineStart);
            m_end = lineStart >= 2 && piece.Data()[lineStart - 2] == '\r' ? "\r\n" : "\n";
            return Got::Lines;
        }
    }
    if (m_error == -1)
        return Got::Utf16;
    if (m_skipping) {  // an overlong last line without a line end
        piece.Append(m_lastByte);
        m_skipping = false;
    }
    if (m_error && piece.Size() > 0) {
        // The whole lines before the error first; the unfinished one is lost.
        piece.Shorten(lineStart);
        if (lineStart > 0)
            return Got::Lines;
    }
    if (m_error) {
        // Calls made since the failed read may have changed errno, so the saved value is put back.
        errno = m_error;
        return Got::Error;
    }
    return piece.Size() > 0 ? Got::Lines : Got::End;
}

bool ReadKeyFileStart(const std::string& name, size_t limit, Secret& content)
{
    const int fd = platform::OpenForReading(name, false);
    if (fd < 0)
        return false;
    char chunk[256];
    // Growing could move the key bytes and leave a copy in freed memory.
    content.Reserve(limit + sizeof chunk);  // never moves
    const size_t most = platform::IsRegularDescriptor(fd) ? sizeof chunk : 1;
    bool ok = true;
    while (content.size() < limit && content.Text().find('\n') == std::string::npos) {
        // Never asks past limit. From a regular file up to 255 bytes after the first "\n" can come
        // along, so the caller still has to cut the first line out.
        const size_t want = limit - content.size() < most ? limit - content.size() : most;
        const long got = platform::ReadSome(fd, chunk, want);
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        content.Append(chunk, static_cast<size_t>(got));
    }
    // Closing the descriptor may change errno, which the caller reports when the read failed.
    const int error = errno;
    zeltcrypt::Wipe(chunk, sizeof chunk);
    platform::CloseDescriptor(fd);
    errno = error;
    return ok;
}

}  // namespace zeltcrypt_tool
