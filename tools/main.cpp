// zeltcrypt: encrypts, decrypts, rekeys and checks stored password texts,
// one per line, through the library's two exports.
#include "Batch.h"
#include "Files.h"
#include "KeyText.h"
#include "Messages.h"
#include "Terminal.h"
#include "zeltcrypt/zeltcrypt.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstring>
#include <iostream>

using namespace zeltcrypt_tool;

namespace {

const char* Footer = R"(
Examples:
  zeltcrypt encrypt --key-file app.key passwords.txt > texts.txt
  ZELTCRYPT_KEY=... zeltcrypt decrypt -o passwords.txt texts.txt
  zeltcrypt rekey --key-file old.key --new-key-file new.key --in-place texts.txt
  zeltcrypt check --key-file app.key texts.txt

The key text comes from --key-file (its first line), else ZELTCRYPT_KEY, else
a prompt without echo on the terminal; rekey's new key text from
--new-key-file, else ZELTCRYPT_NEW_KEY, else a prompt. Nothing is written
unless every line converts; failures go to standard error as NAME:LINE:
message. Exit status: 0 success, 1 refused input or a failed read or write,
2 usage error.
)";

const char* const Commands[] = {"encrypt", "decrypt", "rekey", "check", "help"};

struct Options {
    std::string keyFile, newKeyFile, output;
    bool inPlace = false;
    std::vector<std::string> files;
    std::vector<std::string> helpFor;
};

CLI::App* AddCommand(CLI::App& app, Options& options, const char* name, const char* what,
                     Command command)
{
    CLI::App* sub = app.add_subcommand(name, what);
    sub->add_option("--key-file", options.keyFile, "file whose first line is the key text");
    if (command == Command::Rekey)
        sub->add_option("--new-key-file", options.newKeyFile,
                        "file whose first line is the new key text");
    if (command != Command::Check) {
        CLI::Option* output = sub->add_option(
            "-o,--output", options.output, "write to FILE, replacing it only when all lines convert");
        if (command == Command::Rekey)
            sub->add_flag("--in-place", options.inPlace, "rewrite each FILE in place")
                ->excludes(output);
    }
    sub->add_option("FILE", options.files, "input files (- for standard input); standard input when none");
    return sub;
}

bool KnownCommand(const char* arg)
{
    for (const char* name : Commands)
        if (std::strcmp(arg, name) == 0)
            return true;
    return false;
}

// What a batch needs: the key texts, and the output that receives it all.
class Run {
public:
    Run(Command command, const Options& options) : m_command(command), m_options(options)
    {
        m_inputs = options.files.empty() ? std::vector<std::string>{"-"} : options.files;
    }
    ~Run()
    {
        Wipe(m_key);
        Wipe(m_newKey);
    }

    int Go()
    {
        if (const int status = CheckOutputs())
            return status;
        int status = ExitSuccess;
        if (!TakeKeys(status))
            return status;
        if (m_command == Command::Encrypt && m_options.files.empty() && InputIsTerminal())
            return EncryptFromTerminal();
        if (m_options.inPlace)
            return InPlace();
        Output out(m_options.output.empty() ? "-" : m_options.output,
                   m_command == Command::Decrypt ? Output::Kind::Passwords : Output::Kind::Texts);
        Batch batch(m_command, m_key, m_newKey, out.Buffer());
        for (const auto& name : m_inputs)
            if (!ConvertFile(batch, name))
                return ExitRefused;
        if (m_command == Command::Check) {
            const bool written = out.Commit();
            return written && batch.AllConverted() ? ExitSuccess : ExitRefused;
        }
        if (!batch.AllConverted()) {
            Say(std::to_string(batch.Failures()) + " line(s) failed; nothing was written");
            return ExitRefused;
        }
        return out.Commit() ? ExitSuccess : ExitRefused;
    }

private:
    int CheckOutputs() const
    {
        if (m_options.inPlace && m_options.files.empty()) {
            Say("--in-place needs the files to rewrite");
            return ExitUsage;
        }
        for (const auto& name : m_inputs)
            if (name == "-" && m_options.inPlace) {
                Say("--in-place cannot rewrite standard input");
                return ExitUsage;
            }
        if (!m_options.output.empty())
            for (const auto& name : m_inputs)
                if (SameFile(m_options.output, name)) {
                    Say("the output " + m_options.output + " is also an input; use rekey --in-place "
                        "to rewrite a file");
                    return ExitUsage;
                }
        return ExitSuccess;
    }

    bool TakeKeys(int& status)
    {
        const bool enciphers = m_command == Command::Encrypt;
        auto key = FindKeyText({"--key-file", m_options.keyFile, "ZELTCRYPT_KEY", "Key text: ", enciphers},
                               m_inputs, status);
        if (!key)
            return false;
        m_key.swap(*key);
        if (m_command != Command::Rekey)
            return true;
        auto newKey = FindKeyText(
            {"--new-key-file", m_options.newKeyFile, "ZELTCRYPT_NEW_KEY", "New key text: ", true},
            m_inputs, status);
        if (!newKey)
            return false;
        m_newKey.swap(*newKey);
        if (m_newKey == m_key) {
            Say("the new key text is the old one; rekey would change nothing");
            status = ExitRefused;
            return false;
        }
        return true;
    }

    // On a terminal one password is asked for twice without echo, as
    // htpasswd does, instead of being read as echoed lines.
    int EncryptFromTerminal()
    {
        int status = ExitSuccess;
        auto password = AskTwiceIfNeeded("Password: ", "Repeat the password: ", "passwords", status);
        if (!password)
            return status;
        Output out(m_options.output.empty() ? "-" : m_options.output, Output::Kind::Texts);
        Batch batch(m_command, m_key, m_newKey, out.Buffer());
        batch.ConvertOne(*password);
        Wipe(*password);
        if (!batch.AllConverted())
            return ExitRefused;
        return out.Commit() ? ExitSuccess : ExitRefused;
    }

    // Every file is converted before any is replaced.
    int InPlace()
    {
        std::vector<std::unique_ptr<Output>> outputs;
        size_t failures = 0;
        for (const auto& name : m_inputs) {
            outputs.push_back(std::make_unique<Output>(name, Output::Kind::Texts, name));
            Batch batch(m_command, m_key, m_newKey, outputs.back()->Buffer());
            if (!ConvertFile(batch, name))
                return ExitRefused;
            failures += batch.Failures();
        }
        if (failures) {
            Say(std::to_string(failures) + " line(s) failed; no file was changed");
            return ExitRefused;
        }
        for (auto& out : outputs)
            if (!out->Commit())
                return ExitRefused;
        return ExitSuccess;
    }

    bool ConvertFile(Batch& batch, const std::string& name)
    {
        std::string content;
        if (!ReadWholeFile(name, content)) {
            Say(Failure(name == "-" ? "standard input" : name, errno));
            Wipe(content);
            return false;
        }
        batch.Convert(name, content);
        Wipe(content);
        return true;
    }

    Command m_command;
    const Options& m_options;
    std::vector<std::string> m_inputs;
    std::string m_key, m_newKey;
};

int Main(int argc, char** argv)
{
    CLI::App app("Keeps short passwords as printable, reversible, enciphered texts.", "zeltcrypt");
    app.footer(Footer);
    app.set_version_flag("--version", "zeltcrypt " ZELTCRYPT_VERSION_STRING);
    app.require_subcommand(1);
    // File names such as /tmp/x are file names, not Windows-style options.
    app.allow_windows_style_options(false);
    Options options;
    CLI::App* encrypt = AddCommand(app, options, "encrypt", "encrypt one password per line into texts",
                                   Command::Encrypt);
    CLI::App* decrypt = AddCommand(app, options, "decrypt", "decrypt one text per line into passwords",
                                   Command::Decrypt);
    CLI::App* rekey = AddCommand(app, options, "rekey", "re-encrypt texts under a new key text",
                                 Command::Rekey);
    AddCommand(app, options, "check",
                                 "report for every text whether it is canonical and decrypts to a "
                                 "printable password; prints no password",
                                 Command::Check);
    CLI::App* help = app.add_subcommand("help", "show this help, or a command's");
    help->add_option("COMMAND", options.helpFor, "the command to explain");

    if (argc > 1 && argv[1][0] != '-' && !KnownCommand(argv[1])) {
        Say(std::string("unknown command '") + argv[1] +
            "'; the commands are encrypt, decrypt, rekey, check and help");
        return ExitUsage;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        Say(e.what());
        Say("run 'zeltcrypt help' for the commands and their options");
        return ExitUsage;
    }
    if (help->parsed()) {
        const std::vector<std::string> helpFor = options.helpFor;
        app.clear();  // help follows the parsed command otherwise
        CLI::App* about = &app;
        if (!helpFor.empty()) {
            if (!KnownCommand(helpFor[0].c_str())) {
                Say("unknown command '" + helpFor[0] + "'");
                return ExitUsage;
            }
            about = app.get_subcommand(helpFor[0]);
        }
        std::cout << about->help();
        return std::cout.flush() ? ExitSuccess : ExitRefused;
    }
    const Command command = encrypt->parsed()   ? Command::Encrypt
                            : decrypt->parsed() ? Command::Decrypt
                            : rekey->parsed()   ? Command::Rekey
                                                : Command::Check;
    ForbidCoreDumps();
    return Run(command, options).Go();
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        return Main(argc, argv);
    } catch (const std::exception& e) {
        Say(e.what());
        return ExitRefused;
    }
}
