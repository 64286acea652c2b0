// The commands on the values inside configuration files. Each file is read
// whole, its format module finds the selected values, each value is judged
// and converted by the same rule as a line, and only the bytes of the
// values are rewritten: every file of the run, all or nothing.
#include "fields/FieldRun.h"

#include "Evidence.h"
#include "Files.h"
#include "KeyId.h"
#include "KeyText.h"
#include "Messages.h"
#include "Output.h"

#include <algorithm>

namespace zeltcrypt_tool {
namespace {

using fields::Run;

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
    fields::RequireUsage(run);
    fields::PrepareFiles(run);
    TakeKeys(run);
    fields::ScanFiles(run);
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
        fields::ConvertFile(run, *file, report.Buffer());
    fields::ReportUnmatched(run);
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
