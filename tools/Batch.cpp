#include "Batch.h"

#include "KeyText.h"
#include "zeltcrypt/Wipe.h"
#include "zeltcrypt/zeltcrypt.h"

#include <fstream>
#include <iostream>
#include <iterator>

namespace zeltcrypt_tool {
namespace {

constexpr int ResultSize = 33;  // always holds a whole result and its zero byte

void SplitLines(const std::string& source, const std::string& content,
                std::vector<InputLine>& lines)
{
    size_t number = 0, start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        std::string text = content.substr(start, end - start);
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        lines.push_back({source, ++number, std::move(text)});
        start = end + 1;
    }
}

struct Step {
    int code;
    std::string result;
};

Step Encrypt(const std::string& key, const std::string& password)
{
    char out[ResultSize];
    const int code = EncryptPassword(key.c_str(), password.c_str(), out, ResultSize);
    return {code, code == ZELTCRYPT_OK ? out : ""};
}

Step Decrypt(const std::string& key, const std::string& text)
{
    char out[ResultSize];
    const int code = DecryptPassword(key.c_str(), text.c_str(), out, ResultSize);
    Step step{code, code == ZELTCRYPT_OK ? out : ""};
    zeltcrypt::Wipe(out, ResultSize);
    return step;
}

class LineReport {
public:
    LineReport(std::ostream& out, const InputLine& line) : m_out(out), m_line(line) {}
    void Warn(const std::string& message) { Say("warning: " + message); }
    bool Fail(const std::string& message)
    {
        Say(message);
        return false;
    }

private:
    void Say(const std::string& message)
    {
        m_out << m_line.source << ':' << m_line.number << ": " << message << '\n';
    }
    std::ostream& m_out;
    const InputLine& m_line;
};

bool EncryptLine(const InputLine& line, const std::string& key, std::string& text,
                 LineReport& report)
{
    if (!line.text.empty() && line.text.back() == ' ')
        report.Warn("the password ends in spaces; they will not come back on decryption");
    const Step step = Encrypt(key, line.text);
    if (step.code != ZELTCRYPT_OK)
        return report.Fail(MessageFor(step.code, true));
    text = step.result;
    return true;
}

bool DecryptLine(const InputLine& line, const std::string& key, std::string& password,
                 LineReport& report)
{
    if (line.text.size() <= 32 && !IsCanonicalText(line.text))
        report.Warn("no encryptor wrote this text; it decrypts to bytes that are probably "
                    "not a password");
    Step step = Decrypt(key, line.text);
    if (step.code != ZELTCRYPT_OK)
        return report.Fail(MessageFor(step.code, false));
    if (step.result.find_first_of("\r\n") != std::string::npos) {
        Wipe(step.result);
        return report.Fail("the decrypted password contains a line break; is the key text right?");
    }
    password = std::move(step.result);
    return true;
}

bool RekeyLine(const InputLine& line, const std::string& key, const std::string& newKey,
               std::string& text, LineReport& report)
{
    std::string password;
    if (!DecryptLine(line, key, password, report))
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
    text = encrypted.result;
    return true;
}

}  // namespace

bool ReadLines(const std::vector<std::string>& files, std::vector<InputLine>& lines,
               std::string& error)
{
    if (files.empty()) {
        SplitLines("-", std::string(std::istreambuf_iterator<char>(std::cin), {}), lines);
        return true;
    }
    for (const auto& name : files) {
        std::ifstream file(name, std::ios::binary);
        std::string content;
        if (file)
            content.assign(std::istreambuf_iterator<char>(file), {});
        if (!file || file.bad()) {
            error = "cannot read " + name;
            return false;
        }
        SplitLines(name, content, lines);
    }
    return true;
}

bool ConvertBatch(Command command, const std::vector<InputLine>& lines, const std::string& key,
                  const std::string& newKey, std::vector<std::string>& output,
                  std::ostream& diagnostics)
{
    bool allConverted = true;
    output.clear();
    for (const auto& line : lines) {
        LineReport report(diagnostics, line);
        std::string result;
        bool converted = false;
        if (line.text.find('\0') != std::string::npos)
            converted = report.Fail("the line contains a zero byte");
        else if (command == Command::Encrypt)
            converted = EncryptLine(line, key, result, report);
        else if (command == Command::Decrypt)
            converted = DecryptLine(line, key, result, report);
        else
            converted = RekeyLine(line, key, newKey, result, report);
        allConverted = allConverted && converted;
        output.push_back(std::move(result));
    }
    return allConverted;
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
    case ZELTCRYPT_FAILED: return "the cipher step failed or memory ran out";
    default: return "unexpected result code " + std::to_string(code);
    }
}

}  // namespace zeltcrypt_tool
