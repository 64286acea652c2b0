// Check: check's report, made in place in each piece, a line for a line
// (Check.h).
#include "Check.h"

#include "Messages.h"
#include "Verdicts.h"

#include <cstring>

namespace zeltcrypt_tool {
namespace {

// "NAME:LINE: verdict" and the line end, made in place at the end of out.
void AppendReportLine(SecretBuffer& out, const std::string& prefix, size_t number, const char* verdict,
                      const char* end)
{
    // Digits come out last first, so they fill the array from its end: 120 puts '0', '2', '1' at
    // 23, 22, 21 and leaves n at 3. The loop body runs once even for 0.
    char digits[24];
    size_t n = 0;
    do {
        digits[sizeof digits - ++n] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number);
    const size_t verdictSize = std::strlen(verdict), endSize = std::strlen(end);
    // The 2 counts the colon and space; the prefix brings its own colon.
    const size_t size = prefix.size() + n + 2 + verdictSize + endSize;
    char* at = out.MakeRoom(size);
    std::memcpy(at, prefix.data(), prefix.size());
    at += prefix.size();
    std::memcpy(at, digits + sizeof digits - n, n);
    at += n;
    *at++ = ':';
    *at++ = ' ';
    std::memcpy(at, verdict, verdictSize);
    std::memcpy(at + verdictSize, end, endSize);
    out.Extend(size);
}

}  // namespace

LineReader::Got Check::Read(const Input& input)
{
    const std::string name = LineName(input.source, 0);
    // Line number 0 is a single digit, so cutting one character leaves the part that all lines
    // share.
    const std::string prefix = name.substr(0, name.size() - 1);  // "NAME:"
    return Lines::Read(
        input,
        [&](Piece& piece) {
            SplitPiece(piece, input.keepEnds, [&](size_t number, char* text, size_t size, bool overlong,
                                                  const char* end) {
                const char* problem =
                    overlong ? NotATextTooLong.c_str() : FindProblem(m_key, text, size, m_anyBytes);
                // Counted in the piece, not in m_failures, because several pieces may be worked on
                // at once; the hand-on step below adds them up.
                if (problem)
                    ++piece.failures;
                AppendReportLine(piece.out, prefix, number, problem ? problem : "ok", end);
            });
        },
        [this](Piece& piece) {
            m_failures += piece.failures;
            m_sink(piece.out.Data(), piece.out.Size());
            // Emptied for the piece's next use, or these lines would be reported again.
            piece.out.Clear();
        });
}

}  // namespace zeltcrypt_tool
