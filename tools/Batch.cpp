#include "Batch.h"

#include "KeyText.h"
#include "zeltcrypt/Wipe.h"
#include "zeltcrypt/zeltcrypt.h"

#include <cstdio>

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

// A result that holds control characters, or that does not encrypt back to
// its text (a zero byte cut it short), is what a wrong key text or a text no
// encryptor wrote gives.
const char* DoubtAbout(const std::string& key, const std::string& text, const std::string& password)
{
    for (unsigned char c : password)
        if (c < 0x20 || c == 0x7f)
            return "the result holds control characters";
    if (IsCanonicalText(text)) {
        // The deciphered bytes were the password and spaces up to the
        // text's padded length, unless a zero byte ended them early.
        std::string padded = password;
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

bool DecryptLine(const std::string& key, const std::string& text, std::string& password,
                 const Report& report, bool strict)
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
    if (const char* doubt = DoubtAbout(key, text, step.result)) {
        if (strict) {
            Wipe(step.result);
            return report.Fail(std::string(doubt) + "; is the old key text right?");
        }
        report.Warn(std::string(doubt) + "; is the key text right?");
    }
    password = std::move(step.result);
    return true;
}

bool RekeyLine(const std::string& key, const std::string& newKey, const std::string& text,
               std::string& newText, const Report& report)
{
    std::string password;
    if (!DecryptLine(key, text, password, report, true))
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

// What is wrong with a text, for check; empty when nothing is. No password
// is shown.
std::string ProblemWith(const std::string& key, const std::string& text)
{
    if (text.size() > ZELTCRYPT_TEXT_MAX)
        return "not a text: longer than 32 characters";
    if (!IsCanonicalText(text))
        return "not canonical: no encryptor wrote this text";
    Step step = Decrypt(key, text);
    const char* doubt = step.code == ZELTCRYPT_OK ? DoubtAbout(key, text, step.result) : "failed";
    Wipe(step.result);
    return doubt ? std::string("does not decrypt to a printable password: ") + doubt : "";
}

}  // namespace

void Batch::Convert(const std::string& source, const std::string& content)
{
    size_t number = 0, start = 0;
    std::string line;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        size_t stop = end;
        if (stop > start && content[stop - 1] == '\r')
            --stop;
        line.assign(content, start, stop - start);
        ConvertLine(source, ++number, line);
        start = end + 1;
    }
    Wipe(line);
}

void Batch::ConvertLine(const std::string& source, size_t number, const std::string& line)
{
    const Report report(source, number);
    std::string result;
    bool converted;
    if (line.find('\0') != std::string::npos)
        converted = report.Fail("the line holds a zero byte");
    else if (m_command == Command::Encrypt)
        converted = EncryptLine(m_key, line, result, report);
    else if (m_command == Command::Decrypt)
        converted = DecryptLine(m_key, line, result, report, false);
    else if (m_command == Command::Rekey)
        converted = RekeyLine(m_key, m_newKey, line, result, report);
    else {
        const std::string problem = ProblemWith(m_key, line);
        converted = problem.empty();
        result = source + ":" + std::to_string(number) + ": " + (converted ? "ok" : problem);
    }
    if (!converted)
        ++m_failures;
    // After a failure nothing will be written; the rest is still checked so
    // that every bad line is named, but no more output is kept.
    if (m_failures == 0 || m_command == Command::Check) {
        m_out += result;
        m_out += '\n';
    }
    Wipe(result);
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
    switch (code) {
    case ZELTCRYPT_BAD_ARGUMENT: return "invalid argument";
    case ZELTCRYPT_KEY_TOO_LONG: return "key text is longer than 32 characters";
    case ZELTCRYPT_INPUT_TOO_LONG:
        return encrypting ? "password is longer than 24 characters"
                          : "text is longer than 32 characters";
    case ZELTCRYPT_OUT_TOO_SMALL: return "output buffer is too small";
    case ZELTCRYPT_FAILED: return "the cipher step failed";
    default: return "unexpected result code " + std::to_string(code);
    }
}

}  // namespace zeltcrypt_tool
