// zeltcrypt: encrypts, decrypts, rekeys and checks stored password texts,
// one per line, through the library's two exports.
#include "Batch.h"
#include "Files.h"
#include "KeyText.h"
#include "Messages.h"
#include "Output.h"
#include "Terminal.h"
#include "zeltcrypt/zeltcrypt.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

using namespace zeltcrypt_tool;

namespace {

// The examples in the form of the shell that the platform's users type in.
#if defined(_WIN32)
#define ZELTCRYPT_KEY_EXAMPLE "  set ZELTCRYPT_KEY=...  (PowerShell: $env:ZELTCRYPT_KEY = '...')\n" \
                              "  zeltcrypt decrypt -o passwords.txt texts.txt\n"
#else
#define ZELTCRYPT_KEY_EXAMPLE "  ZELTCRYPT_KEY=... zeltcrypt decrypt -o passwords.txt texts.txt\n"
#endif

const std::string Footer = std::string(R"(
Examples:
  zeltcrypt encrypt --key-file app.key passwords.txt > texts.txt
)") + ZELTCRYPT_KEY_EXAMPLE + R"(  zeltcrypt rekey --key-file old.key --new-key-file new.key --in-place texts.txt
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
    bool inPlace = false, anyBytes = false;
    std::vector<std::string> files;
    std::vector<std::string> helpFor;
    std::vector<CLI::Option*> fileOptions;  // those whose value names a file
};

CLI::App* AddCommand(CLI::App& app, Options& options, const char* name, const char* what,
                     Command command)
{
    CLI::App* sub = app.add_subcommand(name, what);
    options.fileOptions.push_back(
        sub->add_option("--key-file", options.keyFile, "its first line is the key text")->type_name("FILE"));
    if (command == Command::Rekey)
        options.fileOptions.push_back(sub->add_option("--new-key-file", options.newKeyFile,
                                                      "its first line is the new key text")
                                          ->type_name("FILE"));
    if (command != Command::Check) {
        CLI::Option* output =
            sub->add_option("-o,--output", options.output, "write there, once all lines convert")->type_name("FILE");
        options.fileOptions.push_back(output);
        if (command == Command::Rekey)
            sub->add_flag("--in-place", options.inPlace, "rewrite each FILE in place")->excludes(output);
    }
    if (command == Command::Rekey || command == Command::Check)
        sub->add_flag("--any-bytes", options.anyBytes, "take results that are not UTF-8 text");
    sub->add_option("FILE", options.files, "inputs (- standard input); none: standard input")->type_name("");
    sub->get_formatter()->column_width(24);
    return sub;
}

// The parser's messages in the tool's own words, as every other message is.
std::string ParserMessage(const CLI::ParseError& error)
{
    std::string message = error.what();
    for (const char* extras : {"The following argument was not expected: ",
                               "The following arguments were not expected: "})
        if (message.rfind(extras, 0) == 0)
            return "unexpected argument: " + message.substr(std::strlen(extras));
    if (message == "A subcommand is required")
        return "no command given; the commands are encrypt, decrypt, rekey, check and help";
    if (!message.empty() && message[0] >= 'A' && message[0] <= 'Z')
        message[0] = static_cast<char>(message[0] - 'A' + 'a');
    return message;
}

// Help and the version go to standard output, whose write errors are
// reported like any other.
template <typename Print>
int Shown(Print print)
{
#if defined(_WIN32)
    _setmode(_fileno(stdout), _O_TEXT);  // new output, with CRLF line ends
#endif
    errno = 0;
    const int status = print();
    if (std::cout.flush())
        return status;
    Say(Failure("standard output", errno ? errno : EIO));
    return ExitRefused;
}

bool KnownCommand(const char* arg)
{
    for (const char* name : Commands)
        if (std::strcmp(arg, name) == 0)
            return true;
    return false;
}

// What a batch needs: the key texts, and the outputs that receive it all.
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
        if (const int status = CheckInPlace())
            return status;
        if (!PrepareOutputs())
            return ExitRefused;
        if (const int status = CheckOutputsAreApart())
            return status;
        int status = ExitSuccess;
        if (!TakeKeys(status))
            return status;
        if (m_command == Command::Encrypt && m_options.files.empty() && InputIsTerminal())
            return EncryptFromTerminal();
        size_t failures = 0;
        for (size_t i = 0; i < m_inputs.size(); ++i) {
            Batch batch(m_command, m_key, m_newKey, m_outputs[m_options.inPlace ? i : 0]->Buffer(),
                        m_options.anyBytes);
            if (!ConvertFile(batch, m_inputs[i]))
                return ExitRefused;
            failures += batch.Failures();
        }
        if (m_command == Command::Check)
            return WriteAll() && failures == 0 ? ExitSuccess : ExitRefused;
        if (failures) {
            Say(std::to_string(failures) + " line(s) failed; nothing was written");
            return ExitRefused;
        }
        return WriteAll() ? ExitSuccess : ExitRefused;
    }

private:
    int CheckInPlace() const
    {
        if (m_options.inPlace && m_options.files.empty()) {
            Say("--in-place needs the files to rewrite");
            return ExitUsage;
        }
        for (const auto& name : m_inputs)
            if (m_options.inPlace && (name == "-" || !IsRegularFile(name))) {
                Say(name == "-" ? std::string("--in-place cannot rewrite standard input")
                                : "--in-place rewrites regular files; " + name + " is not one");
                return ExitUsage;
            }
        return ExitSuccess;
    }

    // Each output is looked at, and a file to be replaced locked, before
    // anything is read. Several files are locked in one order, the order of
    // their identities, so that two runs on the same files cannot wait for
    // each other.
    bool PrepareOutputs()
    {
        const Output::Kind kind = m_command == Command::Decrypt ? Output::Kind::Passwords : Output::Kind::Texts;
        if (!m_options.inPlace) {
            m_outputs.push_back(std::make_unique<Output>(m_options.output.empty() ? "-" : m_options.output, kind));
            return m_outputs.back()->Prepare();
        }
        std::vector<size_t> order(m_inputs.size());
        std::vector<FileId> ids;
        for (size_t i = 0; i < m_inputs.size(); ++i) {
            order[i] = i;
            ids.push_back(IdOf(m_inputs[i]));
            m_outputs.push_back(std::make_unique<Output>(m_inputs[i], kind));
        }
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return ids[a] < ids[b]; });
        for (size_t i = 0; i < order.size(); ++i) {
            for (size_t j = 0; j < i; ++j)
                if (ids[order[j]] == ids[order[i]]) {
                    Say(m_inputs[order[i]] + " is given twice; it is rewritten once");
                    return false;
                }
            if (!m_outputs[order[i]]->Prepare())
                return false;
        }
        return true;
    }

    // Files are compared as files, whatever names reach them: an output that
    // is an input (but through --in-place) or a key file would be destroyed.
    int CheckOutputsAreApart() const
    {
        if (m_options.inPlace)
            return ExitSuccess;
        const Output& out = *m_outputs.front();
        const bool toStandardOutput = out.Name() == "-";
        const FileId id = toStandardOutput ? IdOfStandardOutput() : out.Id();
        const std::string shown = toStandardOutput ? "standard output" : "the output " + out.Name();
        for (const auto& name : m_inputs)
            if (id == IdOf(name)) {
                Say(shown + " is also the input " + InputName(name) +
                    (m_command == Command::Rekey ? "; use --in-place to rewrite a file" : ""));
                return ExitUsage;
            }
        for (const std::string* keyFile : {&m_options.keyFile, &m_options.newKeyFile})
            if (!keyFile->empty() && id == IdOf(*keyFile)) {
                Say(shown + " is the key file " + *keyFile + "; writing it would destroy the key text");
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
        Batch batch(m_command, m_key, m_newKey, m_outputs.front()->Buffer());
        batch.ConvertLine("-", 1, *password, NewLineEnd("\n"));
        Wipe(*password);
        if (!batch.AllConverted())
            return ExitRefused;
        return WriteAll() ? ExitSuccess : ExitRefused;
    }

    // All or nothing across files: every temporary file is written and
    // synced before the first is renamed. Should a rename itself fail, the
    // files already replaced are named.
    bool WriteAll()
    {
        for (auto& out : m_outputs)
            if (!out->Write())
                return false;
        std::vector<std::string> replaced;
        for (auto& out : m_outputs) {
            if (!out->Replace()) {
                if (!replaced.empty()) {
                    std::string names;
                    for (const auto& name : replaced)
                        names += (names.empty() ? "" : ", ") + name;
                    Say("replaced before the failure: " + names);
                }
                return false;
            }
            replaced.push_back(out->Name());
        }
        return true;
    }

    // A CRLF line gives a CRLF line. New output ends its other lines as the
    // platform's text files do (CRLF on Windows); a file rewritten in place
    // keeps the line ends it had.
    const char* NewLineEnd(const char* inputEnd) const
    {
#if defined(_WIN32)
        if (!m_options.inPlace)
            return "\r\n";
#endif
        return inputEnd;
    }
    const char* LineEndFor(const LineReader& lines) const { return NewLineEnd(lines.LineEnd()); }

    bool ConvertFile(Batch& batch, const std::string& name)
    {
        InputFile input;
        if (!input.Open(name)) {
            Say(Failure(InputName(name), errno));
            return false;
        }
        LineReader lines(input);
        for (size_t number = 1;; ++number) {
            switch (lines.Next()) {
            case LineReader::Got::Line: batch.ConvertLine(name, number, lines.Line(), LineEndFor(lines)); break;
            case LineReader::Got::Overlong: batch.RefuseOverlong(name, number, LineEndFor(lines)); break;
            case LineReader::Got::End: return true;
            case LineReader::Got::Error: Say(Failure(InputName(name), errno)); return false;
            case LineReader::Got::Utf16:
                Say(InputName(name) + " is UTF-16 text (it starts with a UTF-16 byte order mark); "
                    "save it as UTF-8, or convert it with iconv -f UTF-16 -t UTF-8");
                return false;
            }
            if (number == 1 && lines.DroppedByteOrderMark())
                Warn(InputName(name) + " starts with a UTF-8 byte order mark; it is no part of the first line");
        }
    }

    Command m_command;
    const Options& m_options;
    std::vector<std::string> m_inputs;
    std::vector<std::unique_ptr<Output>> m_outputs;
    std::string m_key, m_newKey;
};

int Main(int argc, char** argv)
{
#if defined(_WIN32)
    // Bytes are what the files hold: no CR added before a LF on the way out
    // (a CRLF line would gain a second CR), no Ctrl-Z taken as the end.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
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
    AddCommand(app, options, "check", "report whether each text is sound; shows no password", Command::Check);
    CLI::App* help = app.add_subcommand("help", "show this help, or a command's");
    app.get_formatter()->column_width(24);
    app.get_formatter()->label("SUBCOMMAND", "COMMAND");
    app.get_formatter()->label("Subcommands", "Commands");
    help->add_option("COMMAND", options.helpFor, "the command to explain");

    // "--key-file=" is what a script gets from --key-file="$UNSET". The
    // parser would take the next argument as its value, and so a file of
    // passwords as the key: an empty value is refused before it parses.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        const size_t length = std::strlen(argv[i]);
        if (length > 3 && argv[i][0] == '-' && argv[i][1] == '-' && argv[i][length - 1] == '=') {
            Say(std::string(argv[i], length - 1) + " needs a file name, not an empty value");
            return ExitUsage;
        }
    }
    if (argc > 1 && argv[1][0] != '-' && !KnownCommand(argv[1])) {
        Say(std::string("unknown command '") + argv[1] +
            "'; the commands are encrypt, decrypt, rekey, check and help");
        return ExitUsage;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return Shown([&] { return app.exit(e); });
    } catch (const CLI::CallForAllHelp& e) {
        return Shown([&] { return app.exit(e); });
    } catch (const CLI::CallForVersion& e) {
        return Shown([&] { return app.exit(e); });
    } catch (const CLI::ParseError& e) {
        Say(ParserMessage(e));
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
        return Shown([&] {
            // As CMD --help shows it: the usage line names the tool.
            std::cout << about->help(about == &app ? "" : "zeltcrypt");
            return ExitSuccess;
        });
    }
    for (const CLI::Option* option : options.fileOptions)
        if (option->count() > 0 && option->as<std::string>().empty()) {
            Say(option->get_name() + " needs a file name, not an empty value");
            return ExitUsage;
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
