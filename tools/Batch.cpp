#include "Batch.h"

#include "Cores.h"
#include "Messages.h"
#include "Text.h"
#include "platform/Platform.h"
#include "TextFormat.h"
#include "zeltcrypt/zeltcrypt.h"

#include <cerrno>
#include <cstring>

namespace zeltcrypt_tool {

const InputKind PasswordInput{"password", ZELTCRYPT_PASSWORD_MAX};
const InputKind TextInput{"text", ZELTCRYPT_TEXT_MAX};

const char* LineEndFor(const char* inputEnd)
{
    return std::strcmp(inputEnd, "\r\n") == 0 ? inputEnd : platform::NewLine;
}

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

namespace {

// The bytes a text of length n was enciphered from: the password and the
// spaces that filled it to whole blocks (0 for a length no text has).
size_t PaddedPasswordLength(size_t n)
{
    const int padded = zeltcrypt::PaddedLengthOfText(n);
    return padded > 0 ? static_cast<size_t>(padded) : 0;
}

// The message for a result code of EncryptPassword (input a password) or
// DecryptPassword (input a text).
std::string MessageFor(int code, const InputKind& input)
{
    const auto longer = [](const char* what, int limit) {
        return std::string(what) + " is longer than " + std::to_string(limit) + " bytes";
    };
    switch (code) {
    case ZELTCRYPT_BAD_ARGUMENT: return "invalid argument";
    case ZELTCRYPT_KEY_TOO_LONG: return longer("key text", ZELTCRYPT_KEY_TEXT_MAX);
    case ZELTCRYPT_INPUT_TOO_LONG:
        return longer(input.name, input.limit);
    case ZELTCRYPT_OUT_TOO_SMALL: return "output buffer is too small";
    case ZELTCRYPT_FAILED: return "the cipher step failed";
    default: return "unexpected result code " + std::to_string(code);
    }
}

const char* const NotCanonical = "not canonical: no encryptor wrote this text";
const char* const NotAPassword = "not a password under this key text (wrong key?)";
const char* const ZeroByte = "the line holds a zero byte";

bool Holds(const char* bytes, size_t size, char c)
{
    return std::memchr(bytes, c, size) != nullptr;
}

// The one rule for what a canonical text decrypts to, for decrypt, rekey
// and check alike: UTF-8 text without control characters (with anyBytes,
// any bytes but a line break, which no line can hold), which encrypts back
// to the text (a zero byte did not cut it short). A wrong key text gives
// random bytes, which almost never pass. Returns nullptr for a password.
const char* JudgeResult(const std::string& key, const char* text, size_t textSize, const char* password,
                        size_t size, bool anyBytes)
{
    // Text without control characters holds no line break.
    if (anyBytes ? Holds(password, size, '\r') || Holds(password, size, '\n')
                 : FindTextFault(password, size) != TextFault::None)
        return NotAPassword;
    // The deciphered bytes were the password and spaces up to the text's
    // padded length, unless a zero byte ended them early.
    const size_t length = PaddedPasswordLength(textSize);
    if (size > length)
        return NotAPassword;
    char padded[ZELTCRYPT_PASSWORD_MAX + 1];
    std::memcpy(padded, password, size);
    std::memset(padded + size, ' ', length - size);
    padded[length] = '\0';
    char back[ZELTCRYPT_OUT_SIZE];
    const int code = EncryptPassword(key.c_str(), padded, back, sizeof back);
    zeltcrypt::Wipe(padded, sizeof padded);
    const size_t backSize = code == ZELTCRYPT_OK ? std::strlen(back) : 0;
    return backSize == textSize && std::memcmp(back, text, textSize) == 0 ? nullptr : NotAPassword;
}

}  // namespace

// A line's messages, "NAME:LINE: message", gathered to be said on standard
// error in the line's turn.
class LineReport {
public:
    LineReport(const std::string& source, size_t number, std::string& said)
        : m_source(source), m_number(number), m_said(said)
    {
    }
    void Warn(const std::string& message) const { Print("warning: " + message); }
    // The line fails; the rest of the batch is still read, to name every
    // line that fails.
    void Refuse(const std::string& message)
    {
        Print(message);
        m_refused = true;
    }
    bool Refused() const { return m_refused; }
    // The line fails as bytes that are not UTF-8: the file is in another
    // encoding, most likely.
    void RefuseAsNotUtf8(const std::string& message)
    {
        Refuse(message);
        m_notUtf8 = true;
    }
    bool NotUtf8() const { return m_notUtf8; }

private:
    void Print(const std::string& message) const { m_said += LineName(m_source, m_number) + ": " + message + "\n"; }
    const std::string& m_source;
    size_t m_number;
    std::string& m_said;
    bool m_refused = false, m_notUtf8 = false;
};

namespace {

// A password that decrypt would refuse, or give back otherwise, is not
// taken: control characters, bytes that are not UTF-8 (unless anyBytes), a
// carriage return always, since it would end the line.
size_t EncryptLine(const BatchKeys& keys, const char* password, size_t size, char* text, LineReport& report,
                   bool anyBytes)
{
    // Text without control characters holds no zero byte and no carriage
    // return, so most lines are looked at once.
    const TextFault fault = anyBytes ? TextFault::Control : FindTextFault(password, size);
    if (fault != TextFault::None && Holds(password, size, '\0'))
        return report.Refuse(ZeroByte), 0;
    if (fault != TextFault::None && Holds(password, size, '\r'))
        return report.Refuse("the password holds a carriage return, which decrypt would refuse"), 0;
    if (!anyBytes) {
        if (fault == TextFault::NotUtf8)
            return report.RefuseAsNotUtf8("the password is not UTF-8 text"), 0;
        if (fault == TextFault::Control)
            return report.Refuse("the password holds control characters"), 0;
    }
    if (size > 0 && password[size - 1] == ' ')
        report.Warn("the password ends in spaces; they will not come back on decryption");
    const int code = EncryptPassword(keys.key.c_str(), password, text, ZELTCRYPT_OUT_SIZE);
    if (code != ZELTCRYPT_OK)
        return report.Refuse(MessageFor(code, PasswordInput)), 0;
    return static_cast<size_t>(ZELTCRYPT_TEXT_LENGTH(size));
}

size_t DecryptLine(const BatchKeys& keys, const char* text, size_t size, char* password, LineReport& report,
                   bool anyBytes)
{
    // A canonical text holds no zero byte, so only a line refused is
    // looked at for one.
    if (size > ZELTCRYPT_TEXT_MAX)
        return report.Refuse(Holds(text, size, '\0') ? ZeroByte : MessageFor(ZELTCRYPT_INPUT_TOO_LONG, TextInput)), 0;
    // The lenient decoder gives bytes for any text; only what an encryptor
    // wrote gives a password back.
    if (!zeltcrypt::IsCanonicalText(text, size))
        return report.Refuse(Holds(text, size, '\0') ? ZeroByte : NotCanonical), 0;
    const int code = DecryptPassword(keys.key.c_str(), text, password, ZELTCRYPT_OUT_SIZE);
    if (code != ZELTCRYPT_OK) {
        zeltcrypt::Wipe(password, ZELTCRYPT_OUT_SIZE);
        return report.Refuse(MessageFor(code, TextInput)), 0;
    }
    const size_t length = std::strlen(password);
    if (const char* fault = JudgeResult(keys.key, text, size, password, length, anyBytes)) {
        zeltcrypt::Wipe(password, ZELTCRYPT_OUT_SIZE);
        return report.Refuse(fault), 0;
    }
    return length;
}

size_t RekeyLine(const BatchKeys& keys, const char* text, size_t size, char* newText, LineReport& report,
                 bool anyBytes)
{
    char password[ZELTCRYPT_OUT_SIZE], check[ZELTCRYPT_OUT_SIZE];
    DecryptLine(keys, text, size, password, report, anyBytes);
    if (report.Refused())
        return 0;
    const char* newKey = keys.newKey.c_str();
    const int code = EncryptPassword(newKey, password, newText, ZELTCRYPT_OUT_SIZE);
    const int back = code == ZELTCRYPT_OK ? DecryptPassword(newKey, newText, check, sizeof check) : ZELTCRYPT_FAILED;
    const bool same = back == ZELTCRYPT_OK && std::strcmp(check, password) == 0;
    zeltcrypt::Wipe(password, sizeof password);
    zeltcrypt::Wipe(check, sizeof check);
    if (code != ZELTCRYPT_OK)
        return report.Refuse(MessageFor(code, PasswordInput)), 0;
    if (!same)
        return report.Refuse("the new text does not decrypt to the same password"), 0;
    return std::strlen(newText);
}

const std::string NotATextTooLong = "not a text: longer than " + std::to_string(ZELTCRYPT_TEXT_MAX) + " bytes";

// What is wrong with a text of size bytes and a zero byte, for check;
// nullptr when nothing is. No password is shown.
const char* ProblemWith(const std::string& key, const char* text, size_t size, bool anyBytes)
{
    const char* const zero = "not a text: the line holds a zero byte";
    if (size > ZELTCRYPT_TEXT_MAX)
        return Holds(text, size, '\0') ? zero : NotATextTooLong.c_str();
    if (!zeltcrypt::IsCanonicalText(text, size))
        return Holds(text, size, '\0') ? zero : NotCanonical;
    char password[ZELTCRYPT_OUT_SIZE];
    const int code = DecryptPassword(key.c_str(), text, password, sizeof password);
    const char* fault = code == ZELTCRYPT_OK
        ? JudgeResult(key, text, size, password, std::strlen(password), anyBytes)
        : "the cipher step failed";
    zeltcrypt::Wipe(password, sizeof password);
    return fault;
}

// Every line of a piece, split where it lies, each handed to line with a
// zero byte after it and the line end its result takes.
template <typename Line>
void SplitLines(Piece& piece, bool keepEnds, const Line& line)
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

// "NAME:LINE: verdict" and the line end, made in place at the end of out.
void AppendReportLine(SecretBuffer& out, const std::string& prefix, size_t number, const char* verdict,
                      const char* end)
{
    char digits[24];
    size_t n = 0;
    do {
        digits[sizeof digits - ++n] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number);
    const size_t verdictSize = std::strlen(verdict), endSize = std::strlen(end);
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

const Conversion Encryption{EncryptLine, PasswordInput};
const Conversion Decryption{DecryptLine, TextInput};
const Conversion Rekeying{RekeyLine, TextInput};

Lines::Lines() = default;
Lines::~Lines() = default;

LineReader::Got Lines::Read(const Input& input, const std::function<void(Piece&)>& work,
                            const std::function<void(Piece&)>& hand)
{
    if (m_pieces.empty())
        for (size_t i = 0; i < PiecesInHand(); ++i)
            m_pieces.push_back(std::make_unique<Piece>());
    size_t next = 1;
    bool first = true;
    LineReader::Got got = LineReader::Got::End;
    int error = 0;
    WorkInOrder(
        [&](size_t slot) {
            Piece& piece = *m_pieces[slot];
            size_t lines = 0;
            got = input.reader.Next(piece.in, lines, piece.endBefore);
            error = errno;
            if (first && input.reader.DroppedByteOrderMark())
                input.mark();
            first = false;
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

LineReader::Got Batch::Read(const Input& input)
{
    return Lines::Read(
        input,
        [&](Piece& piece) {
            SplitLines(piece, input.keepEnds, [&](size_t number, char* line, size_t size, bool overlong,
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

LineReader::Got Check::Read(const Input& input)
{
    const std::string name = LineName(input.source, 0);
    const std::string prefix = name.substr(0, name.size() - 1);  // "NAME:"
    return Lines::Read(
        input,
        [&](Piece& piece) {
            SplitLines(piece, input.keepEnds, [&](size_t number, char* text, size_t size, bool overlong,
                                                  const char* end) {
                const char* problem =
                    overlong ? NotATextTooLong.c_str() : ProblemWith(m_key, text, size, m_anyBytes);
                if (problem)
                    ++piece.failures;
                AppendReportLine(piece.out, prefix, number, problem ? problem : "ok", end);
            });
        },
        [this](Piece& piece) {
            m_failures += piece.failures;
            m_sink(piece.out.Data(), piece.out.Size());
            piece.out.Clear();
        });
}

std::string JudgeText(const std::string& key, const std::string& text, bool anyBytes)
{
    const char* problem = ProblemWith(key, text.c_str(), text.size(), anyBytes);
    return problem ? problem : "";
}

}  // namespace zeltcrypt_tool
