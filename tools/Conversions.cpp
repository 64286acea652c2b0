// The three conversions of a line, and the words for the library's result
// codes (Conversions.h).
#include "Conversions.h"

#include "Text.h"
#include "TextFormat.h"
#include "Verdicts.h"
#include "Wipe.h"
#include "zeltcrypt/zeltcrypt.h"

#include <cstring>

namespace zeltcrypt_tool {

const InputKind PasswordInput{"password", ZELTCRYPT_PASSWORD_MAX};
const InputKind TextInput{"text", ZELTCRYPT_TEXT_MAX};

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

}  // namespace

const Conversion Encryption{EncryptLine, PasswordInput};
const Conversion Decryption{DecryptLine, TextInput};
const Conversion Rekeying{RekeyLine, TextInput};

}  // namespace zeltcrypt_tool
