// The files of a run on fields, named and found in trees, and their
// values found by their format modules.
#include "fields/FieldRun.h"

#include "Files.h"
#include "InPlace.h"
#include "Messages.h"
#include "Output.h"
#include "Text.h"
#include "fields/Tree.h"

#include <algorithm>

namespace zeltcrypt_tool::fields {
namespace {

// Builds run.files and fills the spans of each file. RunOnFields calls the steps in a fixed order:
// RequireUsage refuses options that do not go together, PrepareFiles collects the files and
// readies their outputs for a rewrite in place, and ScanFiles reads them and finds the values.
// Once ScanFiles returns, the spans of a file are sorted by offset and those without a problem do
// not overlap, which the later rewriting of the text relies on.
Format FormatFor(const Run& run, const std::string& name)
{
    Format format = Format::Ini;
    if (!run.fields.format.empty()) {
        if (!fields::FormatNamed(run.fields.format, format))
            Fail(ExitUsage, "--format " + EscapeName(run.fields.format) +
                                " is none of ini, properties, env, reg, xml, json, yaml and match");
        return format;
    }
    // Reached only without --format. --match needs no known format, so a file name that would fail
    // the run below is accepted here.
    if (!run.fields.match.empty())
        return Format::Match;
    if (!fields::FormatOfFile(name, format))
        Fail(ExitUsage, "the format of " + InputName(name) + " is not known from its name; give --format");
    return format;
}

// The files of each tree whose format is known (all of them with --format
// or --match), each once, and none that was named.
void AddTreeFiles(Run& run)
{
    for (const auto& folder : run.fields.trees) {
        std::vector<std::string> found, skipped, dangling;
        std::string reason;
        // A tree that cannot be searched ends the run, while the links in skipped and dangling
        // only give warnings.
        if (!fields::FindTreeFiles(folder, {run.fields.include, run.fields.exclude}, found, skipped, dangling,
                                   reason))
            Fail(ExitRefused, FileName(folder) + ": " + reason);
        for (const auto& link : skipped)
            Warn(FileName(link) + " leads out of the tree of " + FileName(folder) + "; it is not followed");
        for (const auto& link : dangling)
            Warn(FileName(link) + " is a symbolic link to no file; it is not followed");
        for (const auto& name : found) {
            Format format = Format::Ini;
            // A tree may hold files of other kinds, so an unknown name is passed over here, though
            // the same name given outright fails the run in FormatFor.
            if (run.fields.format.empty() && run.fields.match.empty() && !fields::FormatOfFile(name, format))
                continue;
            // Files are compared by IdOf and not by name, so a second spelling of a path does not
            // add the file again.
            const FileId id = IdOf(name);
            if (std::any_of(run.files.begin(), run.files.end(),
                            [&](const std::unique_ptr<FieldFile>& file) { return IdOf(file->name) == id; }))
                continue;
            auto file = std::make_unique<FieldFile>();
            file->name = name;
            file->format = FormatFor(run, name);
            // Spares the file from ReportUnmatched, which expects a field only in files given by
            // name.
            file->named = false;
            run.files.push_back(std::move(file));
        }
    }
}

}  // namespace

void RequireUsage(Run& run)
{
    const FieldOptions& f = run.fields;
    if (!f.fields.empty() && !f.match.empty())
        Fail(ExitUsage, "--field and --match exclude each other: --match selects in a text of no format");
    if (f.fields.empty() && f.match.empty()) {
        // Names the first option found that needs a selector; the last words are used when none of
        // the four before them was given.
        const char* given = !f.trees.empty() ? "-r" : f.dryRun ? "--dry-run" : f.report != "text" ? "--report"
                          : f.inPlace ? "--in-place" : "--include and --exclude";
        Fail(ExitUsage, std::string(given) + " works on the values that --field or --match select");
    }
    if (!f.match.empty() && !f.format.empty() && f.format != "match")
        Fail(ExitUsage, "--match works on any text; it takes no --format");
    if (run.options.files.empty() && f.trees.empty())
        Fail(ExitUsage, "--field and --match work on files; name them");
    const bool writes = run.command == FieldCommand::Encrypt || run.command == FieldCommand::Rekey;
    // Without --in-place there is one output, which RunOnFields fills from run.files.front()
    // alone. A tree counts as several files, however many it holds. A dry run is exempt, since it
    // shows a diff for each file that would change.
    if (writes && !run.inPlace && !f.dryRun && (run.options.files.size() > 1 || !f.trees.empty()))
        Fail(ExitUsage, "the values of several files are rewritten with --in-place only");
    if ((!f.include.empty() || !f.exclude.empty()) && f.trees.empty())
        Fail(ExitUsage, "--include and --exclude choose among the files of -r FOLDER");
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
    // Comes after the named files, so that a tree holding one of them finds it in the list already
    // and it stays marked as named.
    AddTreeFiles(run);
    // A dry run makes no outputs even with --in-place; Read then opens each file by its name.
    if (!run.inPlace || run.fields.dryRun)
        return;
    // Each file locked before any is read; one named twice is rewritten once.
    std::vector<std::string> names;
    for (const auto& file : run.files) {
        // Every file passes this check before the first Output is made.
        RequireRewritableInPlace(file->name);
        names.push_back(file->name);
    }
    std::vector<FileId> ids;
    std::vector<std::unique_ptr<FieldFile>> kept;
    std::vector<Output*> outputs;
    for (const size_t i : KeepFirstNameOfEachFile(names, ids)) {
        // The move leaves null pointers in run.files until the list is replaced below. The plain
        // pointers in outputs stay valid, because moving a unique_ptr does not move the Output it
        // owns.
        kept.push_back(std::move(run.files[i]));
        kept.back()->output = std::make_unique<Output>(kept.back()->name, Output::Kind::Texts);
        outputs.push_back(kept.back()->output.get());
    }
    run.files = std::move(kept);
    PrepareInIdentityOrder(outputs, ids);
}

// Reads and scans every file; a file that does not read or parse fails the
// run before anything is converted.
void ScanFiles(Run& run)
{
    fields::Selection selection{run.fields.fields, run.fields.match};
    size_t bad = 0;
    for (auto& file : run.files) {
        std::string reason;
        // A bad file is counted and the loop goes on, so one run names all that do not read or
        // parse.
        if (!file->Read(reason)) {
            Say(InputName(file->name) + ": " + reason);
            ++bad;
            continue;
        }
        fields::ScanError error;
        // error.selection puts the fault in the selector and not in the file, so the run ends at
        // once as a usage error.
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
        // Rewritten copies the text between the end of one changed span and the start of the next,
        // so a span out of order would make that length wrap around. The removal of duplicates
        // also needs the order, as std::unique compares only neighbours.
        std::stable_sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.offset < b.offset; });
        spans.erase(std::unique(spans.begin(), spans.end(),
                                [](const Span& a, const Span& b) {
                                    return a.offset == b.offset && a.length == b.length && a.problem.empty() &&
                                           b.problem.empty();
                                }),
                    spans.end());
        // Values that overlap (a --match group that looks ahead selects
        // them) cannot each be rewritten where they stand.
        size_t furthest = 0;  // the end of the values kept so far
        // A value at offset 10 with length 5 moves furthest to 15: one at 12 then gets the
        // problem, and one at 15 is kept. A span that has a problem does not move furthest,
        // because ConvertFile never marks it as changed.
        for (Span& span : spans) {
            if (!span.problem.empty())
                continue;
            if (span.offset < furthest)
                span.problem = "the value overlaps another selected value";
            else
                furthest = span.offset + span.length;
        }
    }
    // RunOnFields converts only after this point, so one unreadable file leaves all the others as
    // they were.
    if (bad)
        Fail(ExitRefused, std::to_string(bad) + " file(s) could not be read; nothing was written");
}

}  // namespace zeltcrypt_tool::fields
