// The tool's inputs: who a file is, whatever name reaches it; inputs read a
// line at a time in bounded memory; key files read with a bound. "-" as a
// name is standard input.
#pragma once

#include "platform/FileSystem.h"
#include "platform/Secret.h"

#include <string>

namespace zeltcrypt_tool {

using platform::FileId;
using platform::IsRegularFile;
using platform::OtherReaders;
using platform::OtherReadersOf;

// The identity of the file that name reaches ("-": standard input).
FileId IdOf(const std::string& name);
FileId IdOfStandardOutput();  // known only for a regular file, a pipe or a socket (on Windows a file)
FileId IdOfStandardError();

// What Notepad's "UTF-8 with BOM" starts with.
constexpr char ByteOrderMark[] = "\xEF\xBB\xBF";

// What the first bytes of an input or a key file say of its encoding:
// decided here, once, for both. Utf16: a UTF-16 byte order mark (Notepad's
// "Unicode"), either order; Utf8Mark: the UTF-8 one.
enum class Start { Plain, Utf8Mark, Utf16 };
Start StartOf(const char* bytes, size_t size);

// A line read up to its "\n" loses one "\r" before it: a CRLF line end.
inline void DropCarriageReturn(Secret& line)
{
    if (!line.empty() && line.back() == '\r')
        line.Resize(line.size() - 1);
}

// An input, open for reading. It takes no lock: a file that rekey
// --in-place rewrites is opened and locked by its Output, before any input
// is opened, and read through the Output's own descriptor (Adopt).
class InputFile {
public:
    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    bool Open(const std::string& name);  // false with errno set
    void Adopt(int fd);                   // one opened already, closed here
    // Up to size bytes into into; 0 at the end, -1 with errno set.
    long Read(char* into, size_t size);

private:
    int m_fd = -1;
    bool m_owned = false;
};

// The lines of an input, whole, a piece of about PieceBytes at a time.
// Memory does not grow with a line: a line longer than MaxLine bytes is
// cut short as its bytes come (to MaxLine + 2, its last byte kept, so that
// it stays overlong and keeps its line end). A UTF-8 byte order mark at the
// start (Notepad's "UTF-8 with BOM") is no part of the first line; a
// UTF-16 one means an input in another encoding.
class LineReader {
public:
    static constexpr size_t MaxLine = 64;  // beyond every valid password and text
    static constexpr size_t PieceBytes = 96 << 10;
    enum class Got { Lines, End, Error, Utf16 };

    explicit LineReader(InputFile& input);
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;
    ~LineReader();

    // The next lines into piece, in place of what it held: each ends with
    // "\n" but the input's last, which may end without one. lines: how
    // many "\n" they hold; endBefore: the line end of the line before them
    // ("\r\n" or "\n"; "\n" before the first). Error with errno set; the
    // lines read before an error come first.
    Got Next(SecretBuffer& piece, size_t& lines, const char*& endBefore);
    bool DroppedByteOrderMark() const { return m_droppedMark; }

private:
    bool Fill();  // false at the end or with m_error set

    InputFile& m_input;
    SecretBuffer m_carry;  // the unfinished line of the last piece
    char m_chunk[1 << 16];
    size_t m_at = 0, m_have = 0;
    bool m_started = false, m_droppedMark = false, m_ended = false, m_skipping = false;
    char m_lastByte = 0;  // of the overlong line being skipped
    int m_error = 0;
    const char* m_end = "\n";
};

// At most limit bytes from the start of a key file, ending after the first
// "\n" if one comes sooner. A file that is not regular (a pipe, a FIFO, a
// device) is read a byte at a time, so that nothing after the key text's
// line is taken from it, and is never waited for without a writer.
// false with errno set when it cannot be read.
bool ReadKeyFileStart(const std::string& name, size_t limit, Secret& content);

}  // namespace zeltcrypt_tool
