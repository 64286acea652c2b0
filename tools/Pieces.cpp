// The pieces of an input read, worked on every core and handed back in
// their order (Pieces.h).
#include "Pieces.h"

#include "Cores.h"
#include "platform/Platform.h"

#include <cerrno>

namespace zeltcrypt_tool {

const char* LineEndFor(const char* inputEnd)
{
    // Compared by content, not by address. For CRLF the caller's own pointer comes back, so it
    // must outlive the result's use.
    return std::strcmp(inputEnd, "\r\n") == 0 ? inputEnd : platform::NewLine;
}

Lines::Lines() = default;
Lines::~Lines() = default;

LineReader::Got Lines::Read(const Input& input, const std::function<void(Piece&)>& work,
                            const std::function<void(Piece&)>& hand)
{
    if (m_pieces.empty())
        for (size_t i = 0; i < PiecesInHand(); ++i)
            m_pieces.push_back(std::make_unique<Piece>());
    // The line number at which the next piece starts: after pieces of 100 and 50 lines it is 151.
    size_t next = 1;
    bool first = true;
    LineReader::Got got = LineReader::Got::End;
    int error = 0;
    WorkInOrder(
        [&](size_t slot) {
            Piece& piece = *m_pieces[slot];
            size_t lines = 0;
            got = input.reader.Next(piece.in, lines, piece.endBefore);
            // Kept at once, since work and hand may change errno before Read returns; it is put
            // back at the end.
            error = errno;
            if (first && input.reader.DroppedByteOrderMark())
                input.mark();
            first = false;
            // End, Error and Utf16 all stop the reading here, and got still holds which one it was
            // for the caller.
            if (got != LineReader::Got::Lines)
                return false;
            piece.first = next;
            next += lines;
            return true;
        },
        [&](size_t slot) { work(*m_pieces[slot]); }, [&](size_t slot) { hand(*m_pieces[slot]); });
    errno = error;
    return got;
}

}  // namespace zeltcrypt_tool
