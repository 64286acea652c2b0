#include "KeyText.h"

#include "Files.h"
#include "Messages.h"
#include "Secret.h"
#include "Terminal.h"
#include "zeltcrypt/zeltcrypt.h"

#include <cerrno>
#include <cstdlib>

namespace zeltcrypt_tool {
namespace {

constexpr size_t FullKeyLength = 16;  // the IDEA key; a shorter text is zero-filled
constexpr size_t KeyFileLimit = 4096;  // read of a key file, far beyond a key text's 32 bytes

// The first line without its line end: the same rule for files and variables.
std::string FirstLine(std::string text)
{
    const size_t end = text.find('\n');
    if (end != std::string::npos) {
        zeltcrypt::Wipe(&text[end], text.size() - end);
        text.resize(end);
    }
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    return text;
}

std::optional<std::string> FromFile(const std::string& name, const std::vector<std::string>& inputs,
                                     int& status)
{
    status = ExitUsage;
    const FileId key = IdOf(name);
    for (const auto& input : inputs)
        if (key == IdOf(input)) {
            Say("the key file " + name + " is also an input (" + input + "); give them apart");
            return std::nullopt;
        }
    status = ExitRefused;
    std::string content;
    if (!ReadKeyFileStart(name, KeyFileLimit, content)) {
        Say(Failure(name, errno));
        Wipe(content);
        return std::nullopt;
    }
    if (content.find('\n') == std::string::npos && content.size() >= KeyFileLimit) {
        Wipe(content);
        Say("the key file " + name + " has no line end in its first " + std::to_string(KeyFileLimit) +
            " bytes; a key text is at most " + std::to_string(ZELTCRYPT_KEY_TEXT_MAX) + " bytes");
        return std::nullopt;
    }
    if (const auto readers = OtherReadersOf(name))
        Warn("the key file " + name + " can be read by others (" + readers->who + "); " + readers->remedy);
    if (content.compare(0, 3, "\xEF\xBB\xBF") == 0)
        Warn("the key file " + name + " starts with a UTF-8 byte order mark; its 3 bytes are part "
             "of the key text");
    std::string line = FirstLine(std::move(content));
    if (line.find('\0') != std::string::npos) {
        Wipe(line);
        status = ExitRefused;
        Say("the key file " + name + " holds a zero byte in its first line");
        return std::nullopt;
    }
    return line;
}

bool Usable(std::string& key, int& status)
{
    status = ExitRefused;
    if (key.empty()) {
        Say("the key text is empty");
        return false;
    }
    if (key.size() > ZELTCRYPT_KEY_TEXT_MAX) {
        Say("the key text is longer than " + std::to_string(ZELTCRYPT_KEY_TEXT_MAX) + " bytes");
        return false;
    }
    if (key.size() < FullKeyLength)
        Warn("the key text has " + std::to_string(key.size()) + " bytes; the key is filled with zero bytes to " +
             std::to_string(FullKeyLength));
    return true;
}

}  // namespace

std::optional<std::string> FindKeyText(const KeySource& source,
                                       const std::vector<std::string>& inputs, int& status)
{
    std::optional<std::string> key;
    if (!source.file.empty())
        key = FromFile(source.file, inputs, status);
    else if (const char* value = std::getenv(source.environment))
        key = FirstLine(value);
    else {
        key = AskTwiceIfNeeded(source.prompt, source.confirm ? "Repeat the key text: " : nullptr,
                               "key texts", status);
        if (!key && status == ExitUsage)
            Say(std::string("no key text: give ") + source.option + " or set " + source.environment);
    }
    if (key && !Usable(*key, status)) {
        Wipe(*key);
        key.reset();
    }
    return key;
}

}  // namespace zeltcrypt_tool
