// Batch: each piece's lines converted, their messages said in order, and
// their results handed on while no line has failed (Batch.h).
#include "Batch.h"

#include "platform/Platform.h"
#include "Wipe.h"
#include "zeltcrypt/zeltcrypt.h"

#include <cstring>

namespace zeltcrypt_tool {

LineReader::Got Batch::Read(const Input& input)
{
    return Lines::Read(
        input,
        [&](Piece& piece) {
            SplitPiece(piece, input.keepEnds, [&](size_t number, char* line, size_t size, bool overlong,
                                                  const char* end) {
                Convert(piece, input.source, number, line, size, overlong, end);
            });
        },
        [this](Piece& piece) { Hand(piece); });
}

void Batch::Convert(Piece& piece, const std::string& source, size_t number, char* line, size_t size, bool overlong,
                    const char* lineEnd) const
{
    LineReport report(source, number, piece.said);
    const size_t endSize = std::strlen(lineEnd);
    char* const room = piece.out.MakeRoom(ZELTCRYPT_OUT_SIZE + endSize);
    size_t made = 0;
    if (overlong)
        report.Refuse(MessageFor(ZELTCRYPT_INPUT_TOO_LONG, m_conversion.input));
    else
        made = m_conversion.convert(m_keys, line, size, room, report, m_anyBytes);
    if (report.Refused()) {
        ++piece.failures;
        piece.notUtf8 = piece.notUtf8 || report.NotUtf8();
        return;
    }
    // After a failure nothing will be written; the rest is still read so
    // that every bad line is named, but no more output is kept.
    if (piece.failures) {
        zeltcrypt::Wipe(room, made);
        return;
    }
    if (made > 0 && piece.lengths.size() < 3)
        piece.lengths.push_back(made);
    std::memcpy(room + made, lineEnd, endSize);
    piece.out.Extend(made + endSize);
}

void Batch::Hand(Piece& piece)
{
    if (!piece.said.empty())
        platform::WriteAll(2, piece.said.data(), piece.said.size());
    m_failures += piece.failures;
    m_notUtf8 = m_notUtf8 || piece.notUtf8;
    if (m_failures == 0) {
        for (size_t i = 0; i < piece.lengths.size() && m_firstLengths.size() < 3; ++i)
            m_firstLengths.push_back(piece.lengths[i]);
        m_sink(piece.out.Data(), piece.out.Size());
    }
    piece.out.Clear();
}

void Batch::TakeLine(const std::string& source, size_t number, const std::string& line, const char* lineEnd)
{
    Piece piece;
    piece.in.Append(line);
    piece.in.Append('\0');
    const size_t size = line.size();
    Convert(piece, source, number, piece.in.Data(), size, size > LineReader::MaxLine, lineEnd);
    Hand(piece);
}

}  // namespace zeltcrypt_tool
