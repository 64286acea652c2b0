// An input as a stream of pieces, each whole lines: read one after
// another, worked on all cores, and handed on in their order, so that
// memory does not grow with the input. What Batch and Check are both
// made of; what they do to a line is theirs.
#pragma once

#include "Files.h"
#include "platform/Secret.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zeltcrypt_tool {

// Where results go, in their order, as they are made.
using Sink = std::function<void(const char* bytes, size_t size)>;

// A CRLF line gives a CRLF line. New output ends its other lines as the
// platform's text files do (CRLF on Windows).
const char* LineEndFor(const char* inputEnd);

// One input, named source ("-" for standard input), read to its end
// through reader. keepEnds: each result ends as its line did (a file
// rewritten in place); otherwise as LineEndFor says. mark is called when
// the input began with a UTF-8 byte order mark, before any result.
struct Input {
    const std::string& source;
    LineReader& reader;
    bool keepEnds;
    const std::function<void()>& mark;
};

// A piece of an input, whole lines, and what its lines made: results,
// messages and counts, kept with the slot for the next piece.
struct Piece {
    SecretBuffer in;
    size_t first = 1;              // the number of its first line
    const char* endBefore = "\n";  // the line end of the line before it
    SecretBuffer out;
    std::string said;  // its lines' messages, said in their turn
    size_t failures = 0;
    bool notUtf8 = false;
    std::vector<size_t> lengths;  // of its first results that are not empty
};

// Every line of a piece, split where it lies, each handed to line with a
// zero byte after it and the line end its result takes. A template in the
// header, so that what each caller does to a line is compiled into the
// loop over the lines.
template <typename Line>
void SplitPiece(Piece& piece, bool keepEnds, const Line& line)
{
    piece.out.Clear();
    piece.said.clear();
    piece.failures = 0;
    piece.notUtf8 = false;
    piece.lengths.clear();
    piece.in.MakeRoom(1);  // for the zero byte after a last line without a line end
    char* const data = piece.in.Data();
    const size_t size = piece.in.Size();
    const char* previous = piece.endBefore;
    size_t number = piece.first;
    for (size_t at = 0; at < size; ++number) {
        char* const start = data + at;
        const auto* found = static_cast<char*>(std::memchr(start, '\n', size - at));
        const size_t raw = found ? static_cast<size_t>(found - start) : size - at;
        at += raw + (found ? 1 : 0);
        // A line loses one "\r" before its end; a last line without a line
        // end ends as the line before it did.
        const bool crlf = raw > 0 && start[raw - 1] == '\r';
        const char* const end = crlf ? "\r\n" : "\n";
        const char* const resultEnd = keepEnds ? (found ? end : "") : LineEndFor(found ? end : previous);
        if (found)
            previous = end;
        const size_t length = crlf ? raw - 1 : raw;
        const bool overlong = raw > LineReader::MaxLine + 1 || length > LineReader::MaxLine;
        start[length] = '\0';
        line(number, start, length, overlong, resultEnd);
    }
}

// The slots that hold an input's pieces, made for the first input read
// and kept for the next ones.
class Lines {
public:
    Lines();
    ~Lines();
    Lines(const Lines&) = delete;
    Lines& operator=(const Lines&) = delete;

protected:
    // Every piece of input worked on all cores by work, then handed back
    // in order to hand. Returns how the input ended: End, Error (errno
    // set) or Utf16.
    LineReader::Got Read(const Input& input, const std::function<void(Piece&)>& work,
                         const std::function<void(Piece&)>& hand);

    std::vector<std::unique_ptr<Piece>> m_pieces;  // one for each slot
};

}  // namespace zeltcrypt_tool
