#include "Batch.h"

#include "Cores.h"
#include "Messages.h"
#include "Text.h"
#include "platform/Platform.h"
#include "TextFormat.h"
#include "zeltcrypt/zeltcrypt.h"

#include <cstring>

namespace zeltcrypt_tool {

const InputKind PasswordInput{"password", ZELTCRYPT_PASSWORD_MAX};
const InputKind TextInput{"text", ZELTCRYPT_TEXT_MAX};

namespace {

struct Step {
    int code;
    Secret result;
};

Step Encrypt(const std::string& key, const std::string& password)
{
    char out[ZELTCRYPT_OUT_SIZE];
    const int code = EncryptPassword(key.c_str(), password.c_str(), out, sizeof out);
    return {code, Secret(code == ZELTCRYPT_OK ? out : "")};
}

Step Decrypt(const std::string& key, const std::string& text)
{
    char out[ZELTCRYPT_OUT_SIZE];
    const int code = DecryptPassword(key.c_str(), text.c_str(), out, sizeof out);
    Step step{code, Secret(code == ZELTCRYPT_OK ? out : "")};
    zeltcrypt::Wipe(out, sizeof out);
    return step;
}

// The bytes a text of length n was enciphered from: the password and the
// spaces that filled it to whole blocks (0 for a length no text has).
size_t PaddedPasswordLength(size_t n)
{
    const int padded = zeltcrypt::PaddedLengthOfText(n);
    return padded > 0 ? static_cast<size_t>(padded) : 0;
}

bool IsCanonicalText(const std::string& text)
{
    return zeltcrypt::IsCanonicalText(text.data(), text.size());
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

// The one rule for what a canonical text decrypts to, for decrypt, rekey
// and check alike: UTF-8 text without control characters (with anyBytes,
// any bytes but a line break, which no line can hold), which encrypts back
// to the text (a zero byte did not cut it short). A wrong key text gives
// random bytes, which almost never pass. Returns nullptr for a password.
const char* JudgeResult(const std::string& key, const std::string& text, const std::string& password,
                        bool anyBytes)
{
    if (password.find_first_of("\r\n") != std::string::npos)
        return NotAPassword;
    if (!anyBytes && FindTextFault(password) != TextFault::None)
        return NotAPassword;
    // The deciphered bytes were the password and spaces up to the text's
    // padded length, unless a zero byte ended them early.
    Secret padded(password.data(), password.size());
    padded.Resize(PaddedPasswordLength(text.size()), ' ');
    return Encrypt(key, padded.Text()).result.Text() == text ? nullptr : NotAPassword;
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
void EncryptLine(const BatchKeys& keys, const std::string& password, Secret& text, LineReport& report,
                 bool anyBytes)
{
    const std::string& key = keys.key;
    if (password.find('\r') != std::string::npos)
        return report.Refuse("the password holds a carriage return, which decrypt would refuse");
    if (!anyBytes) {
        const TextFault fault = FindTextFault(password);
        if (fault == TextFault::NotUtf8)
            return report.RefuseAsNotUtf8("the password is not UTF-8 text");
        if (fault == TextFault::Control)
            return report.Refuse("the password holds control characters");
    }
    if (!password.empty() && password.back() == ' ')
        report.Warn("the password ends in spaces; they will not come back on decryption");
    Step step = Encrypt(key, password);
    if (step.code != ZELTCRYPT_OK)
        return report.Refuse(MessageFor(step.code, PasswordInput));
    text = std::move(step.result);
}

void DecryptLine(const BatchKeys& keys, const std::string& text, Secret& password, LineReport& report,
                 bool anyBytes)
{
    const std::string& key = keys.key;
    if (text.size() > ZELTCRYPT_TEXT_MAX)
        return report.Refuse(MessageFor(ZELTCRYPT_INPUT_TOO_LONG, TextInput));
    // The lenient decoder gives bytes for any text; only what an encryptor
    // wrote gives a password back.
    if (!IsCanonicalText(text))
        return report.Refuse(NotCanonical);
    Step step = Decrypt(key, text);
    if (step.code != ZELTCRYPT_OK)
        return report.Refuse(MessageFor(step.code, TextInput));
    if (const char* fault = JudgeResult(key, text, step.result.Text(), anyBytes))
        return report.Refuse(fault);
    password = std::move(step.result);
}

void RekeyLine(const BatchKeys& keys, const std::string& text, Secret& newText, LineReport& report,
               bool anyBytes)
{
    const std::string& newKey = keys.newKey;
    Secret password;
    DecryptLine(keys, text, password, report, anyBytes);
    if (report.Refused())
        return;
    Step encrypted = Encrypt(newKey, password.Text());
    const Step check = encrypted.code == ZELTCRYPT_OK ? Decrypt(newKey, encrypted.result.Text())
                                                      : Step{ZELTCRYPT_FAILED, Secret()};
    const bool same = check.code == ZELTCRYPT_OK && check.result == password;
    if (encrypted.code != ZELTCRYPT_OK)
        return report.Refuse(MessageFor(encrypted.code, PasswordInput));
    if (!same)
        return report.Refuse("the new text does not decrypt to the same password");
    newText = std::move(encrypted.result);
}

const std::string NotATextTooLong = "not a text: longer than " + std::to_string(ZELTCRYPT_TEXT_MAX) + " bytes";

// What is wrong with a text, for check; empty when nothing is. No password
// is shown.
std::string ProblemWith(const std::string& key, const std::string& text, bool anyBytes)
{
    if (text.find('\0') != std::string::npos)
        return "not a text: the line holds a zero byte";
    if (text.size() > ZELTCRYPT_TEXT_MAX)
        return NotATextTooLong;
    if (!IsCanonicalText(text))
        return NotCanonical;
    const Step step = Decrypt(key, text);
    const char* fault =
        step.code == ZELTCRYPT_OK ? JudgeResult(key, text, step.result.Text(), anyBytes) : "the cipher step failed";
    return fault ? fault : "";
}

}  // namespace

const Conversion Encryption{EncryptLine, PasswordInput};
const Conversion Decryption{DecryptLine, TextInput};
const Conversion Rekeying{RekeyLine, TextInput};

// Lines in a block: enough to keep every core busy for a while, few
// enough that the block's memory does not count.
constexpr size_t BlockLines = 16384;

bool LineBlock::Take(const std::string& source, size_t number, const std::string* line, const char* lineEnd)
{
    if (m_pending == m_block.size())
        m_block.emplace_back();
    Pending& pending = m_block[m_pending++];
    pending.source = &source;
    pending.number = number;
    pending.lineEnd = lineEnd;
    pending.overlong = !line;
    pending.line.Clear();
    if (line)
        pending.line.Append(line->data(), line->size());
    pending.result.Clear();
    pending.said.clear();
    return m_pending == BlockLines;
}

void Batch::TakeLine(const std::string& source, size_t number, const std::string& line, const char* lineEnd)
{
    if (Take(source, number, &line, lineEnd))
        Flush();
}

void Batch::TakeOverlongLine(const std::string& source, size_t number, const char* lineEnd)
{
    if (Take(source, number, nullptr, lineEnd))
        Flush();
}

void Batch::Convert(Pending& pending) const
{
    LineReport report(*pending.source, pending.number, pending.said);
    if (pending.overlong)
        report.Refuse(MessageFor(ZELTCRYPT_INPUT_TOO_LONG, m_conversion.input));
    else if (pending.line.Text().find('\0') != std::string::npos)
        report.Refuse("the line holds a zero byte");
    else
        m_conversion.convert(m_keys, pending.line.Text(), pending.result, report, m_anyBytes);
    pending.refused = report.Refused();
    pending.notUtf8 = report.NotUtf8();
}

void Batch::Flush()
{
    ForEachOnAllCores(m_pending, [this](size_t i) { Convert(m_block[i]); });
    std::string said;
    for (size_t i = 0; i < m_pending; ++i) {
        const Pending& pending = m_block[i];
        said += pending.said;
        if (pending.refused)
            ++m_failures;
        m_notUtf8 = m_notUtf8 || pending.notUtf8;
        Keep(pending.result, pending.lineEnd);
    }
    m_pending = 0;
    if (!said.empty())
        platform::WriteAll(2, said.data(), said.size());
}

void Batch::Keep(const Secret& result, const char* lineEnd)
{
    // After a failure nothing will be written; the rest is still read so
    // that every bad line is named, but no more output is kept.
    if (m_failures == 0) {
        m_out.Append(result.Text());
        m_out.Append(lineEnd, std::strlen(lineEnd));
    }
}

void Check::TakeLine(const std::string& source, size_t number, const std::string& line, const char* lineEnd)
{
    if (Take(source, number, &line, lineEnd))
        Flush();
}

void Check::TakeOverlongLine(const std::string& source, size_t number, const char* lineEnd)
{
    if (Take(source, number, nullptr, lineEnd))
        Flush();
}

void Check::Flush()
{
    ForEachOnAllCores(m_pending, [this](size_t i) {
        Pending& pending = m_block[i];
        pending.said = pending.overlong ? NotATextTooLong : ProblemWith(m_key, pending.line.Text(), m_anyBytes);
    });
    for (size_t i = 0; i < m_pending; ++i)
        Report(*m_block[i].source, m_block[i].number, m_block[i].said, m_block[i].lineEnd);
    m_pending = 0;
}

void Check::Report(const std::string& source, size_t number, const std::string& problem, const char* lineEnd)
{
    if (!problem.empty())
        ++m_failures;
    m_out.Append(LineName(source, number) + ": " + (problem.empty() ? "ok" : problem));
    m_out.Append(lineEnd, std::strlen(lineEnd));
}

std::string JudgeText(const std::string& key, const std::string& text, bool anyBytes)
{
    return ProblemWith(key, text, anyBytes);
}

}  // namespace zeltcrypt_tool
