// zeltcrypt: encrypts, decrypts, rekeys and checks stored password texts,
// one per line, through the library's two exports.
#include "Commands.h"
#include "Files.h"
#include "Messages.h"
#include "fields/FieldOptions.h"
#include "platform/Library.h"
#include "platform/Platform.h"
#include "zeltcrypt/zeltcrypt.h"

#include <CLI/CLI.hpp>

#include <cstring>
#include <map>

using namespace zeltcrypt_tool;

namespace {

void ShowHelp(const Options& options);

// What a command takes beside its name, as flags of its row.
enum Takes : unsigned {
    TakesKeyFile = 1 << 0,   // --key-file
    TakesNewKey = 1 << 1,    // --new-key-file and --in-place
    TakesOutput = 1 << 2,    // -o
    TakesAnyBytes = 1 << 3,  // --any-bytes
    TakesForce = 1 << 4,     // --force
    TakesFiles = 1 << 5,     // FILE...
    TakesCommand = 1 << 6,   // COMMAND, help's
};
constexpr unsigned Converts = TakesKeyFile | TakesOutput | TakesAnyBytes | TakesFiles;

// The commands, one row each: its name, the function that does its work,
// what it takes, the summary help gives, and its own examples (the first
// is the general help's). The parser's set-up, the names help knows and
// the list the messages give all come from here.
struct CommandSpec {
    const char* name;
    void (*run)(const Options&);
    unsigned takes;
    const char* summary;
    std::vector<std::string> (*examples)();
    bool Takes(unsigned what) const { return (takes & what) != 0; }
};

const CommandSpec Commands[] = {
    {"encrypt", Encrypt, Converts, "encrypt one password per line into texts",
     [] {
         return std::vector<std::string>{"  zeltcrypt encrypt --key-file app.key passwords.txt > texts.txt\n",
                                         "  zeltcrypt encrypt --key-file app.key -o texts.txt    (asks for a password)\n"};
     }},
    {"decrypt", Decrypt, Converts, "decrypt one text per line into passwords",
     [] {
         return std::vector<std::string>{
             VariableExample("ZELTCRYPT_KEY", "zeltcrypt decrypt -o passwords.txt texts.txt"),
             "  zeltcrypt decrypt --key-file app.key --any-bytes -o raw.txt texts.txt\n"};
     }},
    {"rekey", Rekey, Converts | TakesNewKey, "re-encrypt texts under a new key text",
     [] {
         return std::vector<std::string>{
             "  zeltcrypt rekey --key-file old.key --new-key-file new.key --in-place texts.txt\n",
             "  zeltcrypt rekey --key-file old.key --new-key-file new.key -o new.txt texts.txt\n"};
     }},
    {"check", CheckTexts, TakesKeyFile | TakesAnyBytes | TakesFiles,
     "report whether each text is sound; shows no password",
     [] {
         return std::vector<std::string>{"  zeltcrypt check --key-file app.key texts.txt\n",
                                         "  zeltcrypt check --key-file app.key *.txt\n"};
     }},
    {"new-key", MakeNewKey, TakesOutput | TakesForce, "make a fresh key text from the system's random numbers",
     [] {
         // -o, never a redirection: a shell's file is readable by others under
         // umask 022, and Windows PowerShell 5.1's is UTF-16.
         return std::vector<std::string>{"  zeltcrypt new-key -o app.key\n",
                                         "  zeltcrypt new-key --force -o app.key   (rekey its texts first)\n"};
     }},
    {"key-id", ShowKeyId, TakesKeyFile, "print the fingerprint of the key a key text makes",
     [] {
         return std::vector<std::string>{"  zeltcrypt key-id --key-file app.key\n",
                                         VariableExample("ZELTCRYPT_KEY", "zeltcrypt key-id")};
     }},
    {"help", ShowHelp, TakesCommand, "show this help, or a command's",
     [] { return std::vector<std::string>{"  zeltcrypt help rekey\n"}; }},
};

const CommandSpec* FindCommand(const std::string& name)
{
    for (const auto& command : Commands)
        if (name == command.name)
            return &command;
    return nullptr;
}

// "encrypt, decrypt, rekey, check, new-key and help"
std::string CommandList()
{
    std::string list;
    const size_t count = sizeof Commands / sizeof Commands[0];
    for (size_t i = 0; i < count; ++i)
        list += std::string(i == 0 ? "" : i + 1 < count ? ", " : " and ") + Commands[i].name;
    return list;
}

std::string GeneralFooter()
{
    std::string examples;
    for (const auto& command : Commands)
        examples += command.examples().front();
    return "\nExamples:\n" + examples + R"(
The key text comes from --key-file (its first line), else ZELTCRYPT_KEY, else
a prompt without echo on the terminal; rekey's new key text from
--new-key-file, else ZELTCRYPT_NEW_KEY, else a prompt. Nothing is written
unless every line converts; failures go to standard error as NAME:LINE:
message. Exit status: 0 success, 1 refused input or a failed read or write,
2 usage error. 'zeltcrypt help COMMAND' shows a command's examples.
)";
}

std::string CommandFooter(const CommandSpec& command)
{
    std::string examples;
    for (const auto& example : command.examples())
        examples += example;
    return "\nExamples:\n" + examples + "\n'zeltcrypt help' says where key texts come from and what the exit status means.\n";
}

// What the parser fills in, beside the options of the commands.
struct Parsed {
    Options options;
    std::vector<CLI::Option*> fileOptions;  // those whose value names a file
};

CLI::App* AddCommand(CLI::App& app, Parsed& parsed, const CommandSpec& command)
{
    Options& options = parsed.options;
    CLI::App* sub = app.add_subcommand(command.name, command.summary);
    sub->footer(command.Takes(TakesCommand) ? "" : CommandFooter(command));
    if (command.Takes(TakesKeyFile))
        parsed.fileOptions.push_back(
            sub->add_option("--key-file", options.keyFile, "its first line is the key text")->type_name("FILE"));
    if (command.Takes(TakesNewKey))
        parsed.fileOptions.push_back(sub->add_option("--new-key-file", options.newKeyFile,
                                                     "its first line is the new key text")
                                         ->type_name("FILE"));
    if (command.Takes(TakesOutput)) {
        CLI::Option* output = sub->add_option("-o,--output", options.output,
                                              command.Takes(TakesFiles) ? "write there, once all lines convert"
                                                                        : "write there, for its owner only")
                                  ->type_name("FILE");
        parsed.fileOptions.push_back(output);
        if (command.Takes(TakesNewKey))
            sub->add_flag("--in-place", options.inPlace, "rewrite each FILE in place")->excludes(output);
    }
    if (command.Takes(TakesForce))
        sub->add_flag("--force", options.force, "replace the FILE of -o if it exists");
    if (command.Takes(TakesAnyBytes))
        sub->add_flag("--any-bytes", options.anyBytes, "take passwords that are not UTF-8 text");
    if (command.Takes(TakesFiles))
        AddFieldOptions(*sub, options.fieldOptions);
    if (command.Takes(TakesFiles))
        sub->add_option("FILE", options.files, "inputs (- standard input); none: standard input")->type_name("");
    if (command.Takes(TakesCommand))
        sub->add_option("COMMAND", options.helpFor, "the command to explain")->type_name("");
    sub->get_formatter()->column_width(24);
    return sub;
}

int Show(const std::string& text)
{
    ShowOnStandardOutput(text);
    return ExitSuccess;
}

// The help of each command, and the general help under "", as the parser
// makes them before it parses.
std::map<std::string, std::string> HelpTexts;

void ShowHelp(const Options& options)
{
    const std::string about = options.helpFor.empty() ? "" : options.helpFor.front();
    const auto help = HelpTexts.find(about);
    if (help == HelpTexts.end())
        Fail(ExitUsage, "unknown command '" + FileName(about) + "'");
    Show(help->second);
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

// "--key-file=" is what a script gets from --key-file="$UNSET". The parser
// would take the next argument as its value, and so a file of passwords as
// the key: an empty value is refused before it parses.
void RefuseEmptyValues(const std::vector<std::string>& args)
{
    for (size_t i = 1; i < args.size() && args[i] != "--"; ++i) {
        const std::string& arg = args[i];
        if (arg.size() > 3 && arg.compare(0, 2, "--") == 0 && arg.back() == '=')
            Fail(ExitUsage, FileName(arg.substr(0, arg.size() - 1)) + " needs a file name, not an empty value");
    }
}

int Main(int argc, char** argv)
{
    platform::PrepareProcess();
    std::vector<std::string> args = platform::Arguments(argc, argv);
    for (size_t i = 1; i < args.size() && args[i] != "--"; ++i)
        if (platform::IsHelpSwitch(args[i]))
            args[i] = "--help";
    CLI::App app("Keeps short passwords as printable, reversible, enciphered texts.", "zeltcrypt");
    app.footer(GeneralFooter());
    // The library is another package's file, and may be another version.
    app.set_version_flag("--version", [] {
        const std::string library = platform::LoadedLibraryVersion();
        return "zeltcrypt " ZELTCRYPT_VERSION_STRING " (library " + (library.empty() ? "of unknown version" : library) + ")";
    });
    app.require_subcommand(1);
    // File names such as /tmp/x are file names, not Windows-style options.
    app.allow_windows_style_options(false);
    app.get_formatter()->column_width(24);
    app.get_formatter()->label("SUBCOMMAND", "COMMAND");
    app.get_formatter()->label("Subcommands", "Commands");
    Parsed parsed;
    std::vector<std::pair<CLI::App*, const CommandSpec*>> subcommands;
    for (const auto& command : Commands)
        subcommands.emplace_back(AddCommand(app, parsed, command), &command);
    // As CMD --help shows it: the usage line names the tool.
    HelpTexts[""] = app.help();
    for (const auto& [sub, command] : subcommands)
        HelpTexts[command->name] = sub->help("zeltcrypt");

    RefuseEmptyValues(args);
    if (args.size() > 1 && args[1][0] != '-' && !FindCommand(args[1]))
        Fail(ExitUsage, "unknown command '" + FileName(args[1]) + "'; the commands are " + CommandList());
    // Before a command only the help and the version are options; the
    // parser would call anything else a missing command.
    if (args.size() > 1 && args[1].size() > 1 && args[1][0] == '-' && args[1] != "--help" && args[1] != "-h" &&
        args[1] != "--version")
        Fail(ExitUsage, "unknown option " + FileName(args[1].substr(0, args[1].find('='))) +
                            "; run 'zeltcrypt help' for the commands and their options");
    std::vector<char*> pointers;
    for (auto& arg : args)
        pointers.push_back(arg.data());
    try {
        app.parse(static_cast<int>(pointers.size()), pointers.data());
    } catch (const CLI::CallForHelp&) {
        return Show(app.help());  // the command's, when one was given
    } catch (const CLI::CallForAllHelp&) {
        return Show(app.help("", CLI::AppFormatMode::All));
    } catch (const CLI::CallForVersion& e) {
        return Show(std::string(e.what()) + "\n");
    } catch (const CLI::ParseError& e) {
        Say(FileName(ParserMessage(e)));
        Fail(ExitUsage, "run 'zeltcrypt help' for the commands and their options");
    }
    for (const CLI::Option* option : parsed.fileOptions)
        if (option->count() > 0 && option->as<std::string>().empty())
            Fail(ExitUsage, option->get_name() + " needs a file name, not an empty value");
    std::string unmatched;
    parsed.options.files = platform::ExpandWildcards(parsed.options.files, unmatched);
    if (!unmatched.empty())
        Fail(ExitRefused, "no file matches " + FileName(unmatched));
    for (const auto& [sub, command] : subcommands) {
        if (!sub->parsed())
            continue;
        // Exit is no exception of the standard's: the refusals pass.
        try {
            command->run(parsed.options);
        } catch (const std::bad_alloc&) {
            Fail(ExitRefused, std::string(command->name) + ": out of memory");
        } catch (const std::exception& e) {
            Fail(ExitRefused, std::string("internal error in ") + command->name + " (" + e.what() +
                                  "); please report it");
        }
    }
    return ExitSuccess;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        return Main(argc, argv);
    } catch (const Exit& exit) {
        return exit.status;
    } catch (...) {
        Say("internal error; please report it");
        return ExitRefused;
    }
}
