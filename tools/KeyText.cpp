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
    DropCarriageReturn(text);
    return text;
}

std::string FromFile(const std::string& name, const std::vector<std::string>& inputs)
{
    const FileId key = IdOf(name);
    for (const auto& input : inputs)
        if (key == IdOf(input))
            Fail(ExitUsage, "the key file " + name + " is also an input (" + input + "); give them apart");
    std::string content;
    if (!ReadKeyFileStart(name, KeyFileLimit, content)) {
        const int error = errno;
        Wipe(content);
        FailWithErrno(name, error);
    }
    if (content.find('\n') == std::string::npos && content.size() >= KeyFileLimit) {
        Wipe(content);
        Fail(ExitRefused, "the key file " + name + " has no line end in its first " + std::to_string(KeyFileLimit) +
                              " bytes; a key text is at most " + std::to_string(ZELTCRYPT_KEY_TEXT_MAX) + " bytes");
    }
    if (const auto readers = OtherReadersOf(name))
        Warn("the key file " + name + " can be read by others (" + readers->who + "); " + readers->remedy);
    if (content.compare(0, 3, "\xEF\xBB\xBF") == 0)
        Warn("the key file " + name + " starts with a UTF-8 byte order mark; its 3 bytes are part "
             "of the key text");
    std::string line = FirstLine(std::move(content));
    if (line.find('\0') != std::string::npos) {
        Wipe(line);
        Fail(ExitRefused, "the key file " + name + " holds a zero byte in its first line");
    }
    return line;
}

std::string FromTerminal(const KeySource& source)
{
    try {
        return AskTwiceIfNeeded(source.prompt, source.confirm ? "Repeat the key text: " : nullptr, "key texts");
    } catch (const Exit& exit) {
        if (exit.status == ExitUsage)
            Say(std::string("no key text: give ") + source.option + " or set " + source.environment);
        throw;
    }
}

// The key text wiped on every way out but the return.
void RequireUsable(std::string& key)
{
    const auto refuse = [&key](const std::string& message) {
        Wipe(key);
        Fail(ExitRefused, message);
    };
    if (key.empty())
        refuse("the key text is empty");
    if (key.size() > ZELTCRYPT_KEY_TEXT_MAX)
        refuse("the key text is longer than " + std::to_string(ZELTCRYPT_KEY_TEXT_MAX) + " bytes");
    if (key.size() < FullKeyLength)
        Warn("the key text has " + std::to_string(key.size()) + " bytes; the key is filled with zero bytes to " +
             std::to_string(FullKeyLength));
}

}  // namespace

std::string FindKeyText(const KeySource& source, const std::vector<std::string>& inputs)
{
    std::string key;
    if (!source.file.empty())
        key = FromFile(source.file, inputs);
    else if (const char* value = std::getenv(source.environment)) {
        std::string text;
        text.reserve(SecretCapacity);
        text = value;
        key = FirstLine(std::move(text));
    }
    else
        key = FromTerminal(source);
    RequireUsable(key);
    return key;
}

}  // namespace zeltcrypt_tool
