// zeltcrypt: encrypts, decrypts and rekeys stored password texts, one per
// line, through the library's two exports.
#include "Batch.h"
#include "KeyText.h"
#include "zeltcrypt/zeltcrypt.h"

#include <CLI/CLI.hpp>

#include <iostream>

using namespace zeltcrypt_tool;

namespace {

constexpr int ExitRefused = 1;
constexpr int ExitUsage = 2;

const char* Examples = R"(
Examples:
  zeltcrypt encrypt --key-file app.key passwords.txt > texts.txt
  ZELTCRYPT_KEY=... zeltcrypt decrypt < texts.txt
  zeltcrypt rekey --key-file old.key --new-key-file new.key texts.txt > new-texts.txt

The key text comes from --key-file (its first line), else ZELTCRYPT_KEY, else
a prompt on the terminal; rekey's new key text from --new-key-file, else
ZELTCRYPT_NEW_KEY, else a prompt. Nothing is written unless every line
converts; failures go to standard error as NAME:LINE: message.
Exit status: 0 success, 1 refused input, 2 usage error.
)";

struct Options {
    std::string keyFile, newKeyFile;
    std::vector<std::string> files;
};

void AddBatchOptions(CLI::App& command, Options& options, bool rekey)
{
    command.add_option("--key-file", options.keyFile, "file whose first line is the key text")
        ->check(CLI::ExistingFile);
    if (rekey)
        command.add_option("--new-key-file", options.newKeyFile, "file whose first line is the new key text")
            ->check(CLI::ExistingFile);
    command.add_option("FILE", options.files, "input files; standard input when none")
        ->check(CLI::ExistingFile);
}

// A key text that the library refuses fails the whole batch at once rather
// than line by line.
bool CheckKeyText(const std::string& key)
{
    char out[1];
    const int code = EncryptPassword(key.c_str(), "", out, 1);
    if (code == ZELTCRYPT_OK)
        return true;
    std::cerr << "zeltcrypt: " << MessageFor(code, true) << '\n';
    return false;
}

// What one run holds in memory, wiped however the run ends.
struct RunState {
    std::string key, newKey;
    std::vector<InputLine> lines;
    std::vector<std::string> output;
    ~RunState()
    {
        Wipe(key);
        Wipe(newKey);
        for (auto& line : lines)
            Wipe(line.text);
        for (auto& line : output)
            Wipe(line);
    }
};

bool GetKey(const KeySource& source, std::string& key, int& status)
{
    std::string error;
    auto found = FindKeyText(source, error);
    if (!found) {
        std::cerr << "zeltcrypt: " << error << '\n';
        status = ExitUsage;
        return false;
    }
    key.swap(*found);
    if (!CheckKeyText(key)) {
        status = ExitRefused;
        return false;
    }
    return true;
}

int Run(Command command, const Options& options)
{
    RunState state;
    int status = 0;
    const bool encrypting = command == Command::Encrypt;
    if (!GetKey({options.keyFile, "ZELTCRYPT_KEY", "Key text: ", encrypting}, state.key, status))
        return status;
    if (command == Command::Rekey
        && !GetKey({options.newKeyFile, "ZELTCRYPT_NEW_KEY", "New key text: ", true}, state.newKey,
                   status))
        return status;
    std::string error;
    if (!ReadLines(options.files, state.lines, error)) {
        std::cerr << "zeltcrypt: " << error << '\n';
        return ExitRefused;
    }
    if (!ConvertBatch(command, state.lines, state.key, state.newKey, state.output, std::cerr))
        return ExitRefused;
    for (const auto& line : state.output)
        std::cout << line << '\n';
    std::cout.flush();
    return std::cout ? 0 : ExitRefused;
}

int Main(int argc, char** argv)
{
    CLI::App app("Keeps short passwords as printable, reversible, enciphered texts.", "zeltcrypt");
    app.footer(Examples);
    app.set_version_flag("--version", "zeltcrypt " ZELTCRYPT_VERSION_STRING);
    app.require_subcommand(1);
    // File names such as /tmp/x are file names, not Windows-style options.
    app.allow_windows_style_options(false);
    Options options;
    CLI::App* encrypt = app.add_subcommand("encrypt", "encrypt one password per line into texts");
    CLI::App* decrypt = app.add_subcommand("decrypt", "decrypt one text per line into passwords");
    CLI::App* rekey = app.add_subcommand("rekey", "re-encrypt texts under a new key text");
    AddBatchOptions(*encrypt, options, false);
    AddBatchOptions(*decrypt, options, false);
    AddBatchOptions(*rekey, options, true);
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return ExitUsage;
    }
    const Command command = encrypt->parsed() ? Command::Encrypt
                            : decrypt->parsed() ? Command::Decrypt
                                                : Command::Rekey;
    return Run(command, options);
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        return Main(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "zeltcrypt: " << e.what() << '\n';
        return ExitRefused;
    }
}
