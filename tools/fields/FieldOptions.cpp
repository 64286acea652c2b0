// The options of the commands on fields, added to a command's parser
// (FieldOptions.h).
#include "fields/FieldOptions.h"

#include <CLI/CLI.hpp>

namespace zeltcrypt_tool {

// Registers on one command's parser the options that select values inside configuration files,
// each bound to a member of options, which must therefore outlive the parse. Some are added
// whatever the command is; the others depend on its name or on options it already has. The lookups
// see only what is registered when they run, so --new-key-file, --in-place and --output have to be
// on the command before this call.
void AddFieldOptions(CLI::App& command, FieldOptions& options)
{
    // Without allow_extra_args(false) a vector option goes on taking arguments: in "--field a
    // x.ini" the file name would become a second PATH. Repeated options add up through TakeAll.
    command.add_option("--field", options.fields, "the value at PATH in each FILE (repeatable)")
        ->type_name("PATH")
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    command.add_option("--format", options.format, "the files' format (else their names tell it)")
        ->type_name("NAME");
    command.add_option("--match", options.match, "the first group of each match, in any text")
        ->type_name("REGEX");
    command.add_option("--key-id", options.keyId, "refuse a key text whose key id is not ID")->type_name("ID");
    if (command.get_option_no_throw("--new-key-file"))
        command.add_option("--new-key-id", options.newKeyId, "refuse a new key text whose key id is not ID")
            ->type_name("ID");
    command.add_option("-r,--recursive", options.trees, "every file of FOLDER's tree, as grep -r finds them")
        ->type_name("FOLDER")
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    command.add_option("--include", options.include, "of a tree, only the files whose names match GLOB")
        ->type_name("GLOB")
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    command.add_option("--exclude", options.exclude, "of a tree, not the files whose names match GLOB")
        ->type_name("GLOB")
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    const bool writes = command.get_name() == "encrypt" || command.get_name() == "rekey";
    if (writes)
        command.add_flag("--dry-run", options.dryRun, "show what would change as a diff; write nothing");
    if (command.get_name() == "check")
        command.add_option("--report", options.report, "text (the default) or json")
            ->type_name("FORM")
            ->check(CLI::IsMember({"text", "json"}));
    // check and decrypt write no configuration file: they take no --in-place.
    if (writes && !command.get_option_no_throw("--in-place")) {
        // CLI11 throws when a name is added twice, hence the lookup before this. With excludes,
        // giving both --in-place and --output fails the parse.
        CLI::Option* inPlace = command.add_flag("--in-place", options.inPlace, "rewrite each FILE in place");
        if (CLI::Option* output = command.get_option_no_throw("--output"))
            inPlace->excludes(output);
    }
}

}  // namespace zeltcrypt_tool
