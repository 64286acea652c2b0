// Key texts found, read and weighed: where each comes from, and what is
// refused or warned about (KeyText.h).
#include "KeyText.h"

#include "Files.h"
#include "Messages.h"
#include "platform/Secret.h"
#include "Terminal.h"
#include "platform/Platform.h"
#include "zeltcrypt/zeltcrypt.h"

#include <cerrno>

namespace zeltcrypt_tool {
namespace {

constexpr size_t FullKeyLength = ZELTCRYPT_KEY_BYTES;  // a shorter text is zero-filled
constexpr size_t KeyFileLimit = 4096;  // read of a key file, far beyond a key text's 32 bytes

// The first line without its line end: the same rule for files and variables.
Secret FirstLine(Secret text)
{
    const size_t end = text.Text().find('\n');
    if (end != std::string::npos)
        text.Resize(end);
    DropCarriageReturn(text);
    return text;
}

Secret FromFile(const std::string& name, const std::vector<std::string>& inputs)
{
    const std::string shown = FileName(name);
    const FileId key = IdOf(name);
    for (const auto& input : inputs)
        if (key == IdOf(input))
            Fail(ExitUsage, "the key file " + shown + " is also an input (" + InputName(input) + "); give them apart");
    Secret content;
    if (!ReadKeyFileStart(name, KeyFileLimit, content))
        FailWithErrno(shown, errno);
    // Notepad's "Unicode": every other byte is zero, and the key text is
    // not the bytes that a host would send.
    const Start start = StartOf(content.c_str(), content.size());
    if (start == Start::Utf16)
        Fail(ExitRefused, Utf16Refusal("the key file " + shown, shown));
    if (content.Text().find('\n') == std::string::npos && content.size() >= KeyFileLimit)
        Fail(ExitRefused, "the key file " + shown + " has no line end in its first " + std::to_string(KeyFileLimit) +
                              " bytes; a key text is at most " + std::to_string(ZELTCRYPT_KEY_TEXT_MAX) + " bytes");
    if (platform::BelongsToAnother(name))
        Warn("the key file " + shown + " belongs to another user, who can change the key text in it");
    if (const auto readers = OtherReadersOf(name))
        Warn("the key file " + shown + " can be read by others (" + ReadersName(*readers) + "); " +
             ReadersRemedy(*readers));
    if (start == Start::Utf8Mark)
        Warn("the key file " + shown + " starts with a UTF-8 byte order mark; its 3 bytes are part "
             "of the key text");
    Secret line = FirstLine(std::move(content));
    if (line.Text().find('\0') != std::string::npos)
        Fail(ExitRefused, "the key file " + shown + " holds a zero byte in its first line");
    return line;
}

Secret FromTerminal(const KeySource& source)
{
    try {
        // An empty answer is refused at once, as an empty key text is from anywhere.
        return AskTwiceIfNeeded({source.prompt, source.confirm ? "Repeat the key text: " : nullptr, source.what, 0});
    } catch (const Exit& exit) {
        if (exit.status == ExitUsage)
            Say(std::string("no key text: give ") + source.option + " or set " + source.environment);
        throw;
    }
}

// What the library makes of a key text is said when it is not what its
// owner may think: only its first 16 bytes make the key, and a space or tab
// at its end is part of it.
void RequireUsable(const Secret& key, const char* what)
{
    const std::string the = std::string("the ") + what;
    const auto refuse = [](const std::string& message) { Fail(ExitRefused, message); };
    if (key.empty())
        refuse(the + " is empty");
    // Typed at a prompt (Ctrl-@) it would cut the text short for the library.
    if (key.Text().find('\0') != std::string::npos)
        refuse(the + " holds a zero byte");
    if (key.size() > ZELTCRYPT_KEY_TEXT_MAX)
        refuse(the + " is longer than " + std::to_string(ZELTCRYPT_KEY_TEXT_MAX) + " bytes");
    const std::string length = std::to_string(key.size()), full = std::to_string(FullKeyLength);
    if (key.size() < FullKeyLength)
        Warn(the + " has " + length + " bytes; the key is filled with zero bytes to " + full);
    if (key.size() > FullKeyLength)
        Warn(the + " has " + length + " bytes; only its first " + full + " make the key");
    if (key.back() == ' ' || key.back() == '\t')
        Warn(the + " ends in spaces or tabs; they are part of it");
}

}  // namespace

Secret FindKeyText(const KeySource& source, const std::vector<std::string>& inputs)
{
    Secret key;
    if (!source.file.empty()) {
        key = FromFile(source.file, inputs);
    } else {
        Secret text;
        key = platform::ReadEnvironment(source.environment, text) ? FirstLine(std::move(text)) : FromTerminal(source);
    }
    RequireUsable(key, source.what);
    return key;
}

KeySource KeyTextSource(const std::string& keyFile, bool enciphers)
{
    return {"key text", "--key-file", keyFile, "ZELTCRYPT_KEY", "Key text: ", enciphers};
}

KeySource NewKeyTextSource(const std::string& newKeyFile)
{
    return {"new key text", "--new-key-file", newKeyFile, "ZELTCRYPT_NEW_KEY", "New key text: ", true};
}

void RequireNewKey(const std::string& oldKey, const std::string& newKey)
{
    if (MakeTheSameKey(oldKey, newKey))
        Fail(ExitRefused, "the new key text makes the same key as the old one (only the first 16 bytes count)");
}

bool MakeTheSameKey(const std::string& one, const std::string& other)
{
    unsigned char difference = 0;
    for (size_t i = 0; i < FullKeyLength; ++i) {
        const unsigned char a = i < one.size() ? static_cast<unsigned char>(one[i]) : 0;
        const unsigned char b = i < other.size() ? static_cast<unsigned char>(other[i]) : 0;
        difference = static_cast<unsigned char>(difference | (a ^ b));
    }
    return difference == 0;
}

}  // namespace zeltcrypt_tool
