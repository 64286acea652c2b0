// The commands on the values inside configuration files. Each file is read
// whole, its format module finds the selected values, each value is judged
// and converted by the same rule as a line, and only the bytes of the
// values are rewritten: every file of the run, all or nothing.
#include "fields/FieldOptions.h"

#include "Batch.h"
#include "Commands.h"
#include "Evidence.h"
#include "Files.h"
#include "InPlace.h"
#include "KeyId.h"
#include "KeyText.h"
#include "Messages.h"
#include "Output.h"
#include "platform/Secret.h"
#include "Terminal.h"
#include "Text.h"
#include "fields/CheckReport.h"
#include "fields/FieldFile.h"
#include "fields/Tree.h"
#include "fields/Values.h"
#include "fields/Fields.h"
#include "platform/Platform.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>

namespace zeltcrypt_tool {

using fields::FieldFile;
using fields::Format;
using fields::Span;

void AddFieldOptions(CLI::App& command, FieldOptions& options)
{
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
        CLI::Option* inPlace = command.add_flag("--in-place", options.inPlace, "rewrite each FILE in place");
        if (CLI::Option* output = command.get_option_no_throw("--output"))
            inPlace->excludes(output);
    }
}

namespace {

struct Run {
    FieldCommand command;
    const Options& options;
    const FieldOptions& fields;
    bool inPlace;
    Secret key, newKey;
    std::vector<std::unique_ptr<FieldFile>> files;
    size_t failures = 0;
    bool keyTyped = false;  // the old key text came from the prompt
    std::vector<fields::CheckEntry> checks;
};

std::string Where(const FieldFile& file, const Span& span)
{
    return FileName(file.name) + ":" + std::to_string(span.line) + ":" + std::to_string(span.column) + ": " +
           EscapeName(span.path);
}

void SayAbout(const FieldFile& file, const Span& span, const std::string& message)
{
    const std::string line = Where(file, span) + ": " + message + "\n";
    platform::WriteAll(2, line.data(), line.size());
}

// How many values of the file have each path: check names the duplicates.
std::map<std::string, size_t> CountPaths(const FieldFile& file)
{
    std::map<std::string, size_t> counts;
    for (const Span& span : file.spans)
        ++counts[span.path];
    return counts;
}

// One file's values, each judged and converted; its report and its
// passwords into out (check, decrypt).
void ConvertFile(Run& run, FieldFile& file, SecretBuffer& out)
{
    const auto counts = CountPaths(file);
    file.results.clear();
    file.results.resize(file.spans.size());
    file.changed.assign(file.spans.size(), false);
    const char* const end = platform::NewLine;
    for (size_t i = 0; i < file.spans.size(); ++i) {
        const Span& span = file.spans[i];
        const std::string& value = span.value.Text();
        const std::string& key = run.key.Text();
        // A match's path is only what stands before its value.
        const size_t count = file.format == Format::Match ? 1 : counts.at(span.path);
        std::string problem = span.problem;
        if (problem.empty() && value.find('\0') != std::string::npos)
            problem = "the value holds a zero byte";
        try {
            if (!problem.empty())
                throw std::runtime_error(problem);
            switch (run.command) {
            case FieldCommand::Check: {
                const std::string verdict = JudgeText(key, value, run.options.anyBytes);
                if (!verdict.empty())
                    throw std::runtime_error(verdict);
                run.checks.push_back({file.name, span.path, span.line, span.column, "", count});
                break;
            }
            case FieldCommand::Decrypt: {
                const std::string verdict = JudgeText(key, value, run.options.anyBytes);
                if (!verdict.empty())
                    throw std::runtime_error(verdict);
                const Secret password = fields::DecryptValue(key, value);
                out.Append(FileName(file.name) + ":" + EscapeName(span.path) + ": ");
                out.Append(password.Text());
                out.Append(end);
                break;
            }
            case FieldCommand::Rekey:
                file.results[i] = fields::RekeyValue(key, run.newKey.Text(), value, run.options.anyBytes);
                file.changed[i] = true;
                break;
            case FieldCommand::Encrypt: {
                bool keep = false, spaces = false;
                file.results[i] = fields::EncryptValue(key, value, run.options.anyBytes, keep, spaces);
                file.changed[i] = !keep;
                if (spaces)
                    SayAbout(file, span, "warning: the password ends in spaces; they will not come back on decryption");
                break;
            }
            }
        } catch (const std::runtime_error& e) {
            ++run.failures;
            if (run.command == FieldCommand::Check)
                run.checks.push_back({file.name, span.path, span.line, span.column, e.what(), count});
            else
                SayAbout(file, span, e.what());
        }
    }
}

// The fields that matched nothing: in each file named, for check; in the
// whole run, for the others, whose files may hold different fields.
void ReportUnmatched(Run& run)
{
    const auto unmatched = [&](const FieldFile& file, size_t field) {
        for (const Span& span : file.spans)
            if (span.field == field)
                return false;
        return true;
    };
    const std::vector<std::string> selectors =
        run.fields.fields.empty() ? std::vector<std::string>{"--match " + run.fields.match} : run.fields.fields;
    for (size_t field = 0; field < selectors.size(); ++field) {
        if (run.command == FieldCommand::Check) {
            for (const auto& file : run.files)
                if (file->named && unmatched(*file, field)) {
                    ++run.failures;
                    run.checks.push_back({file->name, selectors[field], 0, 0, "", 0});
                }
            continue;
        }
        bool anywhere = false;
        bool anyNamed = false;
        for (const auto& file : run.files) {
            anyNamed = anyNamed || file->named;
            anywhere = anywhere || !unmatched(*file, field);
        }
        if (anyNamed && !anywhere) {
            ++run.failures;
            Say(EscapeName(selectors[field]) + " matches nothing in the files given");
        }
    }
}

Format FormatFor(const Run& run, const std::string& name)
{
    Format format = Format::Ini;
    if (!run.fields.format.empty()) {
        if (!fields::FormatNamed(run.fields.format, format))
            Fail(ExitUsage, "--format " + EscapeName(run.fields.format) +
                                " is none of ini, properties, env, reg, xml, json, yaml and match");
        return format;
    }
    if (!run.fields.match.empty())
        return Format::Match;
    if (!fields::FormatOfFile(name, format))
        Fail(ExitUsage, "the format of " + InputName(name) + " is not known from its name; give --format");
    return format;
}

void RequireUsage(Run& run)
{
    const FieldOptions& f = run.fields;
    if (!f.fields.empty() && !f.match.empty())
        Fail(ExitUsage, "--field and --match exclude each other: --match selects in a text of no format");
    if (f.fields.empty() && f.match.empty()) {
        const char* given = !f.trees.empty() ? "-r" : f.dryRun ? "--dry-run" : f.report != "text" ? "--report"
                          : f.inPlace ? "--in-place" : "--include and --exclude";
        Fail(ExitUsage, std::string(given) + " works on the values that --field or --match select");
    }
    if (!f.match.empty() && !f.format.empty() && f.format != "match")
        Fail(ExitUsage, "--match works on any text; it takes no --format");
    if (run.options.files.empty() && f.trees.empty())
        Fail(ExitUsage, "--field and --match work on files; name them");
    const bool writes = run.command == FieldCommand::Encrypt || run.command == FieldCommand::Rekey;
    if (writes && !run.inPlace && !f.dryRun && (run.options.files.size() > 1 || !f.trees.empty()))
        Fail(ExitUsage, "the values of several files are rewritten with --in-place only");
    if ((!f.include.empty() || !f.exclude.empty()) && f.trees.empty())
        Fail(ExitUsage, "--include and --exclude choose among the files of -r FOLDER");
}

// The files of each tree whose format is known (all of them with --format
// or --match), each once, and none that was named.
void AddTreeFiles(Run& run)
{
    for (const auto& folder : run.fields.trees) {
        std::vector<std::string> found, skipped;
        std::string reason;
        if (!fields::FindTreeFiles(folder, {run.fields.include, run.fields.exclude}, found, skipped, reason))
            Fail(ExitRefused, FileName(folder) + ": " + reason);
        for (const auto& link : skipped)
            Warn(FileName(link) + " leads out of the tree of " + FileName(folder) + "; it is not followed");
        for (const auto& name : found) {
            Format format = Format::Ini;
            if (run.fields.format.empty() && run.fields.match.empty() && !fields::FormatOfFile(name, format))
                continue;
            const FileId id = IdOf(name);
            if (std::any_of(run.files.begin(), run.files.end(),
                            [&](const std::unique_ptr<FieldFile>& file) { return IdOf(file->name) == id; }))
                continue;
            auto file = std::make_unique<FieldFile>();
            file->name = name;
            file->format = FormatFor(run, name);
            file->named = false;
            run.files.push_back(std::move(file));
        }
    }
}

void PrepareFiles(Run& run)
{
    for (const auto& name : run.options.files) {
        if (name == "-")
            Fail(ExitUsage, "--field and --match work on files by their names, not on standard input");
        auto file = std::make_unique<FieldFile>();
        file->name = name;
        file->format = FormatFor(run, name);
        run.files.push_back(std::move(file));
    }
    AddTreeFiles(run);
    if (!run.inPlace || run.fields.dryRun)
        return;
    // Each file locked before any is read; one named twice is refused.
    std::vector<Output*> outputs;
    std::vector<FileId> ids;
    for (auto& file : run.files) {
        RequireRewritableInPlace(file->name);
        ids.push_back(IdOf(file->name));
        file->output = std::make_unique<Output>(file->name, Output::Kind::Texts);
        outputs.push_back(file->output.get());
    }
    PrepareInIdentityOrder(outputs, ids);
}

void TakeKeys(Run& run)
{
    std::vector<std::string> inputs;
    for (const auto& file : run.files)
        inputs.push_back(file->name);
    const bool enciphers = run.command == FieldCommand::Encrypt;
    run.keyTyped = IsKeyTextTyped(run.options.keyFile);
    run.key = FindKeyText(KeyTextSource(run.options.keyFile, enciphers), inputs);
    RequireKeyId(run.fields.keyId, run.key.Text(), "key text", "--key-id");
    if (run.command != FieldCommand::Rekey)
        return;
    run.newKey = FindKeyText(NewKeyTextSource(run.options.newKeyFile), inputs);
    RequireKeyId(run.fields.newKeyId, run.newKey.Text(), "new key text", "--new-key-id");
    RequireNewKey(run.key.Text(), run.newKey.Text());
}

// Reads and scans every file; a file that does not read or parse fails the
// run before anything is converted.
void ScanFiles(Run& run)
{
    fields::Selection selection{run.fields.fields, run.fields.match};
    size_t bad = 0;
    for (auto& file : run.files) {
        std::string reason;
        if (!file->Read(reason)) {
            Say(InputName(file->name) + ": " + reason);
            ++bad;
            continue;
        }
        fields::ScanError error;
        if (!fields::ScannerOf(file->format)(file->text.Text(), selection, file->spans, error) && error.selection)
            Fail(ExitUsage, InputName(file->name) + ": " + error.reason);
        if (!error.reason.empty()) {
            Say(InputName(file->name) + (error.line ? ":" + std::to_string(error.line) + ":" +
                                                          std::to_string(error.column) : "") +
                ": not " + fields::NameOf(file->format) + ": " + error.reason);
            ++bad;
            continue;
        }
        // Two paths that select the same value select it once.
        auto& spans = file->spans;
        std::stable_sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.offset < b.offset; });
        spans.erase(std::unique(spans.begin(), spans.end(),
                                [](const Span& a, const Span& b) {
                                    return a.offset == b.offset && a.length == b.length && a.problem.empty() &&
                                           b.problem.empty();
                                }),
                    spans.end());
    }
    if (bad)
        Fail(ExitRefused, std::to_string(bad) + " file(s) could not be read; nothing was written");
}

// The rekey's texts, for the evidence that its old key text is right.
void ConfirmWeakEvidence(Run& run)
{
    std::vector<size_t> lengths;
    for (const auto& file : run.files)
        for (size_t i = 0; i < file->spans.size(); ++i)
            if (file->changed[i])
                lengths.push_back(file->spans[i].value.size());
    RequireStrongEvidence(run.key.Text(), lengths, run.keyTyped);
}

// --dry-run: each file that would change, as a diff, passwords masked.
void ShowDiffs(Run& run)
{
    std::string diffs;
    for (const auto& file : run.files) {
        if (std::find(file->changed.begin(), file->changed.end(), true) == file->changed.end())
            continue;
        // The texts of a rekey stand before and after; encrypt's passwords
        // are masked before.
        const Secret masked = run.command == FieldCommand::Encrypt ? file->Rewritten("********") : Secret();
        const Secret after = file->Rewritten();
        diffs += fields::UnifiedDiff(FileName(file->name),
                                     run.command == FieldCommand::Encrypt ? masked.Text() : file->text.Text(),
                                     after.Text());
    }
    ShowOnStandardOutput(diffs);
}

}  // namespace

void RunOnFields(FieldCommand command, const Options& options)
{
    Run run{command, options, options.fieldOptions, options.inPlace || options.fieldOptions.inPlace, {}, {}, {}, 0, false, {}};
    RequireUsage(run);
    PrepareFiles(run);
    TakeKeys(run);
    ScanFiles(run);
    const bool writes = command == FieldCommand::Encrypt || command == FieldCommand::Rekey;
    Output report(writes ? (run.inPlace ? "-" : options.output.empty() ? "-" : options.output)
                         : options.output.empty() ? "-" : options.output,
                  command == FieldCommand::Decrypt ? Output::Kind::Passwords : Output::Kind::Texts);
    if (!run.inPlace && !run.fields.dryRun) {
        report.Prepare();
        // An output that is one of the files would lose it to its passwords.
        for (const auto& file : run.files)
            if (report.Name() != "-" && report.Id() == IdOf(file->name))
                Fail(ExitUsage, "the output " + OutputName(report.Name()) + " is also the input " +
                                    InputName(file->name) + "; use --in-place to rewrite a file");
    }
    for (auto& file : run.files)
        ConvertFile(run, *file, report.Buffer());
    ReportUnmatched(run);
    if (command == FieldCommand::Check) {
        fields::WriteCheckReport(run.checks, run.fields.report == "json", report.Buffer());
        WriteOutputs({&report});
        if (run.failures)
            Leave(ExitRefused);
        return;
    }
    if (run.failures)
        Fail(ExitRefused, std::to_string(run.failures) + " field(s) failed; nothing was written");
    if (command == FieldCommand::Decrypt) {
        WriteOutputs({&report});
        return;
    }
    if (command == FieldCommand::Rekey)
        ConfirmWeakEvidence(run);
    if (run.fields.dryRun)
        return ShowDiffs(run);
    if (!run.inPlace) {
        run.files.front()->Rewrite(report.Buffer());
        WriteOutputs({&report});
        return;
    }
    std::vector<Output*> changed;
    for (auto& file : run.files) {
        if (std::find(file->changed.begin(), file->changed.end(), true) == file->changed.end())
            continue;  // nothing to change: the file is not touched
        file->Rewrite(file->output->Buffer());
        changed.push_back(file->output.get());
    }
    WriteOutputs(changed);
}

}  // namespace zeltcrypt_tool
