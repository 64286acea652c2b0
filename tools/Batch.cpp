#include "Batch.h"

#include "zeltcrypt/zeltcrypt.h"

#include <cstdio>
#include <cstring>

namespace zeltcrypt_tool {
namespace {

struct Step {
    int code;
    std::string result;
};

Step Encrypt(const std::string& key, const std::string& password)
{
    char out[ZELTCRYPT_OUT_SIZE];
    const int code = EncryptPassword(key.c_str(), password.c_str(), out, sizeof out);
    return {code, code == ZELTCRYPT_OK ? out : ""};
}

Step Decrypt(const std::string& key, const std::string& text)
{
    char out[ZELTCRYPT_OUT_SIZE];
    const int code = DecryptPassword(key.c_str(), text.c_str(), out, sizeof out);
    Step step{code, code == ZELTCRYPT_OK ? out : ""};
    zeltcrypt::Wipe(out, sizeof out);
    return step;
}

// Where a decrypted password stops being UTF-8 text without control
// characters: a malformed or overlong sequence, a surrogate, a code point
// beyond U+10FFFF, or a C0 or C1 control (DEL included). A wrong key gives
// random bytes, which almost never pass.
const char* NotText(const std::string& password)
{
    const auto* p = reinterpret_cast<const unsigned char*>(password.data());
    const size_t n = password.size();
    for (size_t i = 0; i < n;) {
        const unsigned c = p[i];
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7F)
                return "the result holds control characters";
            ++i;
            continue;
        }
        const size_t length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (length == 0 || i + length > n)
            return "the result is not UTF-8 text";
        unsigned code = c & (0xFFu >> (length + 1));
        for (size_t k = 1; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return "the result is not UTF-8 text";
            code = code << 6 | (p[i + k] & 0x3F);
        }
        const unsigned least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return "the result is not UTF-8 text";
        if (code <= 0x9F)
            return "the result holds control characters";
        i += length;
    }
    return nullptr;
}

// A result that is not text, or that does not encrypt back to its text (a
// zero byte cut it short), is what a wrong key text or a text no encryptor
// wrote gives. anyBytes leaves only the second test.
const char* DoubtAbout(const std::string& key, const std::string& text, const std::string& password,
                       bool anyBytes)
{
    if (!anyBytes)
        if (const char* notText = NotText(password))
            return notText;
    if (IsCanonicalText(text)) {
        // The deciphered bytes were the password and spaces up to the
        // text's padded length, unless a zero byte ended them early.
        // Made in a block of its final size, so that no copy moves away.
        std::string padded;
        padded.reserve(ZELTCRYPT_OUT_SIZE);
        padded = password;
        padded.resize(text.size() / 4 * 3 / 8 * 8, ' ');
        Step again = Encrypt(key, padded);
        Wipe(padded);
        if (again.result != text)
            return "the result does not encrypt back to the text (a zero byte cut it)";
    }
    return nullptr;
}

class Report {
public:
    Report(const std::string& source, size_t number) : m_source(source), m_number(number) {}
    void Warn(const std::string& message) const { Say("warning: " + message); }
    bool Fail(const std::string& message) const
    {
        Say(message);
        return false;
    }

private:
    void Say(const std::string& message) const
    {
        std::fprintf(stderr, "%s:%zu: %s\n", m_source.c_str(), m_number, message.c_str());
    }
    const std::string& m_source;
    size_t m_number;
};

bool EncryptLine(const std::string& key, const std::string& password, std::string& text,
                 const Report& report)
{
    if (password.find('\r') != std::string::npos)
        return report.Fail("the password holds a carriage return, which decrypt would refuse");
    if (!password.empty() && password.back() == ' ')
        report.Warn("the password ends in spaces; they will not come back on decryption");
    const Step step = Encrypt(key, password);
    if (step.code != ZELTCRYPT_OK)
        return report.Fail(MessageFor(step.code, true));
    text = step.result;
    return true;
}

// How a doubtful result is taken: warned about (decrypt) or refused
// (rekey), with anyBytes deciding what counts as doubtful.
struct Doubts {
    bool refuse;
    bool anyBytes;
};

bool DecryptLine(const std::string& key, const std::string& text, std::string& password,
                 const Report& report, Doubts doubts)
{
    if (text.size() <= ZELTCRYPT_TEXT_MAX && !IsCanonicalText(text))
        report.Warn("no encryptor wrote this text; it decrypts to bytes that are probably "
                    "not a password");
    Step step = Decrypt(key, text);
    if (step.code != ZELTCRYPT_OK)
        return report.Fail(MessageFor(step.code, false));
    if (step.result.find_first_of("\r\n") != std::string::npos) {
        Wipe(step.result);
        return report.Fail("the decrypted password holds a line break; is the key text right?");
    }
    if (const char* doubt = DoubtAbout(key, text, step.result, doubts.anyBytes)) {
        if (doubts.refuse) {
            Wipe(step.result);
            return report.Fail(std::string(doubt) + "; is the old key text right?");
        }
        report.Warn(std::string(doubt) + "; is the key text right?");
    }
    password = std::move(step.result);
    return true;
}

bool RekeyLine(const std::string& key, const std::string& newKey, const std::string& text,
               std::string& newText, const Report& report, bool anyBytes)
{
    std::string password;
    if (!DecryptLine(key, text, password, report, {true, anyBytes}))
        return false;
    Step encrypted = Encrypt(newKey, password);
    Step check = encrypted.code == ZELTCRYPT_OK ? Decrypt(newKey, encrypted.result)
                                                : Step{ZELTCRYPT_FAILED, ""};
    const bool same = check.code == ZELTCRYPT_OK && check.result == password;
    Wipe(password);
    Wipe(check.result);
    if (encrypted.code != ZELTCRYPT_OK)
        return report.Fail(MessageFor(encrypted.code, true));
    if (!same)
        return report.Fail("the new text does not decrypt to the same password");
    newText = encrypted.result;
    return true;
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
        return "not canonical: no encryptor wrote this text";
    Step step = Decrypt(key, text);
    const char* doubt = step.code == ZELTCRYPT_OK ? DoubtAbout(key, text, step.result, anyBytes) : "failed";
    Wipe(step.result);
    return doubt ? std::string("does not decrypt to a printable password: ") + doubt : "";
}

}  // namespace

void Batch::ConvertLine(const std::string& source, size_t number, const std::string& line, const char* lineEnd)
{
    const Report report(source, number);
    std::string result;
    bool converted;
    if (m_command == Command::Check) {
        const std::string problem = ProblemWith(m_key, line, m_anyBytes);
        converted = problem.empty();
        result = source + ":" + std::to_string(number) + ": " + (converted ? "ok" : problem);
    } else if (line.find('\0') != std::string::npos)
        converted = report.Fail("the line holds a zero byte");
    else if (m_command == Command::Encrypt)
        converted = EncryptLine(m_key, line, result, report);
    else if (m_command == Command::Decrypt)
        converted = DecryptLine(m_key, line, result, report, {false, false});
    else
        converted = RekeyLine(m_key, m_newKey, line, result, report, m_anyBytes);
    Keep(converted, result, lineEnd);
    Wipe(result);
}

void Batch::RefuseOverlong(const std::string& source, size_t number, const char* lineEnd)
{
    if (m_command == Command::Check) {
        Keep(false, source + ":" + std::to_string(number) + ": " + NotATextTooLong, lineEnd);
        return;
    }
    Report(source, number).Fail(MessageFor(ZELTCRYPT_INPUT_TOO_LONG, m_command == Command::Encrypt));
    Keep(false, "", lineEnd);
}

void Batch::Keep(bool converted, const std::string& result, const char* lineEnd)
{
    if (!converted)
        ++m_failures;
    // After a failure nothing will be written; the rest is still checked so
    // that every bad line is named, but no more output is kept.
    if (m_failures == 0 || m_command == Command::Check) {
        m_out.Append(result);
        m_out.Append(lineEnd, std::strlen(lineEnd));
    }
}

bool IsCanonicalText(const std::string& text)
{
    static const std::string alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const size_t n = text.size();
    if (n == 0)
        return true;
    if (n != 12 && n != 24 && n != 32)
        return false;
    // 8 and 16 cipher bytes end in a group of 2 and of 1 byte: "=" and "==".
    const size_t pads = n == 12 ? 1 : n == 24 ? 2 : 0;
    const size_t characters = n - pads;
    if (text.find_first_not_of(alphabet) < characters)
        return false;
    if (text.compare(characters, pads, std::string(pads, '=')) != 0)
        return false;
    // The bits of the last character that fill no byte must be zero.
    const size_t last = alphabet.find(text[characters - 1]);
    return pads == 0 || (last & (pads == 1 ? 3u : 15u)) == 0;
}

std::string MessageFor(int code, bool encrypting)
{
    const auto longer = [](const char* what, int limit) {
        return std::string(what) + " is longer than " + std::to_string(limit) + " bytes";
    };
    switch (code) {
    case ZELTCRYPT_BAD_ARGUMENT: return "invalid argument";
    case ZELTCRYPT_KEY_TOO_LONG: return longer("key text", ZELTCRYPT_KEY_TEXT_MAX);
    case ZELTCRYPT_INPUT_TOO_LONG:
        return encrypting ? longer("password", ZELTCRYPT_PASSWORD_MAX) : longer("text", ZELTCRYPT_TEXT_MAX);
    case ZELTCRYPT_OUT_TOO_SMALL: return "output buffer is too small";
    case ZELTCRYPT_FAILED: return "the cipher step failed";
    default: return "unexpected result code " + std::to_string(code);
    }
}

}  // namespace zeltcrypt_tool
