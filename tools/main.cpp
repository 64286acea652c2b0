// zeltcrypt: encrypts, decrypts, rekeys and checks stored password texts,
// one per line, through the library's two exports.
#include "Commands.h"
#include "Files.h"
#include "Messages.h"
#include "zeltcrypt/zeltcrypt.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstring>
#include <iostream>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <csignal>
#include <sys/resource.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif
#endif

using namespace zeltcrypt_tool;

namespace {

// The commands: the parser's set-up, the names help knows, the list the
// messages give, and what runs.
struct CommandSpec {
    const char* name;
    const char* summary;
    void (*run)(const Options&);
    bool rekeys;  // a new key text and --in-place
    bool writes;  // -o
    bool checks;  // --any-bytes
};

const CommandSpec Commands[] = {
    {"encrypt", "encrypt one password per line into texts",
     [](const Options& o) { Convert(Conversion::Encrypt, o); }, false, true, false},
    {"decrypt", "decrypt one text per line into passwords",
     [](const Options& o) { Convert(Conversion::Decrypt, o); }, false, true, false},
    {"rekey", "re-encrypt texts under a new key text", [](const Options& o) { Convert(Conversion::Rekey, o); },
     true, true, true},
    {"check", "report whether each text is sound; shows no password", CheckTexts, false, false, true},
};
constexpr const char* HelpCommand = "help";

const CommandSpec* FindCommand(const std::string& name)
{
    for (const auto& command : Commands)
        if (name == command.name)
            return &command;
    return nullptr;
}

// "encrypt, decrypt, rekey, check and help"
std::string CommandList()
{
    std::string list;
    for (const auto& command : Commands)
        list += std::string(list.empty() ? "" : ", ") + command.name;
    return list + " and " + HelpCommand;
}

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

// What the parser fills in, beside the options of the commands.
struct Parsed {
    Options options;
    std::vector<std::string> helpFor;
    std::vector<CLI::Option*> fileOptions;  // those whose value names a file
};

CLI::App* AddCommand(CLI::App& app, Parsed& parsed, const CommandSpec& command)
{
    Options& options = parsed.options;
    CLI::App* sub = app.add_subcommand(command.name, command.summary);
    parsed.fileOptions.push_back(
        sub->add_option("--key-file", options.keyFile, "its first line is the key text")->type_name("FILE"));
    if (command.rekeys)
        parsed.fileOptions.push_back(sub->add_option("--new-key-file", options.newKeyFile,
                                                     "its first line is the new key text")
                                         ->type_name("FILE"));
    if (command.writes) {
        CLI::Option* output =
            sub->add_option("-o,--output", options.output, "write there, once all lines convert")->type_name("FILE");
        parsed.fileOptions.push_back(output);
        if (command.rekeys)
            sub->add_flag("--in-place", options.inPlace, "rewrite each FILE in place")->excludes(output);
    }
    if (command.checks)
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
        return "no command given; the commands are " + CommandList();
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
    if (!std::cout.flush())
        FailWithErrno(OutputName("-"), errno ? errno : EIO);
    return status;
}

// "--key-file=" is what a script gets from --key-file="$UNSET". The parser
// would take the next argument as its value, and so a file of passwords as
// the key: an empty value is refused before it parses.
void RefuseEmptyValues(int argc, char** argv)
{
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        const size_t length = std::strlen(argv[i]);
        if (length > 3 && argv[i][0] == '-' && argv[i][1] == '-' && argv[i][length - 1] == '=')
            Fail(ExitUsage, std::string(argv[i], length - 1) + " needs a file name, not an empty value");
    }
}

// While the tool holds secrets it leaves no core dump behind; and a write
// beyond the file size limit fails with EFBIG instead of killing it.
void HardenProcess()
{
#if defined(_WIN32)
    // Bytes are what the files hold: no CR added before a LF on the way out
    // (a CRLF line would gain a second CR), no Ctrl-Z taken as the end.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#else
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
#if defined(__linux__)
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
#endif
}

int Main(int argc, char** argv)
{
    HardenProcess();
    CLI::App app("Keeps short passwords as printable, reversible, enciphered texts.", "zeltcrypt");
    app.footer(Footer);
    app.set_version_flag("--version", "zeltcrypt " ZELTCRYPT_VERSION_STRING);
    app.require_subcommand(1);
    // File names such as /tmp/x are file names, not Windows-style options.
    app.allow_windows_style_options(false);
    Parsed parsed;
    std::vector<std::pair<CLI::App*, const CommandSpec*>> subcommands;
    for (const auto& command : Commands)
        subcommands.emplace_back(AddCommand(app, parsed, command), &command);
    CLI::App* help = app.add_subcommand(HelpCommand, "show this help, or a command's");
    app.get_formatter()->column_width(24);
    app.get_formatter()->label("SUBCOMMAND", "COMMAND");
    app.get_formatter()->label("Subcommands", "Commands");
    help->add_option("COMMAND", parsed.helpFor, "the command to explain");

    RefuseEmptyValues(argc, argv);
    if (argc > 1 && argv[1][0] != '-' && !FindCommand(argv[1]) && std::strcmp(argv[1], HelpCommand) != 0)
        Fail(ExitUsage, std::string("unknown command '") + argv[1] + "'; the commands are " + CommandList());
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
        Fail(ExitUsage, "run 'zeltcrypt help' for the commands and their options");
    }
    if (help->parsed()) {
        const std::vector<std::string> helpFor = parsed.helpFor;
        app.clear();  // help follows the parsed command otherwise
        CLI::App* about = &app;
        if (!helpFor.empty()) {
            if (!FindCommand(helpFor[0]) && helpFor[0] != HelpCommand)
                Fail(ExitUsage, "unknown command '" + helpFor[0] + "'");
            about = app.get_subcommand(helpFor[0]);
        }
        return Shown([&] {
            // As CMD --help shows it: the usage line names the tool.
            std::cout << about->help(about == &app ? "" : "zeltcrypt");
            return ExitSuccess;
        });
    }
    for (const CLI::Option* option : parsed.fileOptions)
        if (option->count() > 0 && option->as<std::string>().empty())
            Fail(ExitUsage, option->get_name() + " needs a file name, not an empty value");
    for (const auto& [sub, command] : subcommands)
        if (sub->parsed())
            command->run(parsed.options);
    return ExitSuccess;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        return Main(argc, argv);
    } catch (const Exit& exit) {
        return exit.status;
    } catch (const std::exception& e) {
        Say(e.what());
        return ExitRefused;
    }
}
