// Each selected value judged and converted by the same rule as a line;
// what fails is said with its file, line, column and path.
#include "fields/FieldRun.h"

#include "Messages.h"
#include "Text.h"
#include "Verdicts.h"
#include "fields/Values.h"
#include "platform/Platform.h"

#include <map>
#include <stdexcept>

namespace zeltcrypt_tool::fields {
namespace {

// Judges and converts the values that the scan left in each file's spans, without rewriting any
// file. For rekey and encrypt ConvertFile fills results and changed beside the spans; for decrypt
// it appends lines to the output buffer, and for check it adds entries to run.checks.
// ReportUnmatched comes after it and looks for selectors that no span points to. Both count what
// went wrong in run.failures, which RunOnFields reads before it writes any converted value.
std::string Where(const FieldFile& file, const Span& span)
{
    return FileName(file.name) + ":" + std::to_string(span.line) + ":" + std::to_string(span.column) + ": " +
           EscapeName(span.path);
}

void SayAbout(const FieldFile& file, const Span& span, const std::string& message)
{
    const std::string line = Where(file, span) + ": " + message + "\n";
    // Descriptor 2 is standard error, so messages do not mix with passwords or a diff on standard
    // output.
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

}  // namespace

void ConvertFile(Run& run, FieldFile& file, SecretBuffer& out)
{
    const auto counts = CountPaths(file);
    // results[i] and changed[i] belong to spans[i], and Rewritten reads all three by the same
    // index. Starting from false, a value that fails keeps its old bytes.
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
        // A problem found by the scan, such as an overlap, comes first. It is thrown below like a
        // bad verdict, so the value is reported the same way and never meets the key.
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
                // Only a text that JudgeText passed gets here. Its line waits in the buffer, and
                // RunOnFields writes none of the lines once one value has failed.
                const Secret password = fields::DecryptValue(key, value);
                out.Append(FileName(file.name) + ":" + EscapeName(span.path) + ": ");
                out.Append(password.Text());
                out.Append(end);
                break;
            }
            case FieldCommand::Rekey:
                file.results[i] = fields::RekeyValue(key, run.newKey.Text(), value, run.options.anyBytes);
                // Set only after RekeyValue has returned: when it throws, the value stays marked
                // as unchanged.
                file.changed[i] = true;
                break;
            case FieldCommand::Encrypt: {
                bool keep = false, spaces = false;
                file.results[i] = fields::EncryptValue(key, value, run.options.anyBytes, keep, spaces);
                // A value with keep set is left out of the rewrite, and a file in which no value
                // changes is not touched in place.
                file.changed[i] = !keep;
                if (spaces)
                    SayAbout(file, span, "warning: the password ends in spaces; they will not come back on decryption");
                break;
            }
            }
        } catch (const std::runtime_error& e) {
            // The loop goes on after a failure, so one run can name several bad values. Check
            // records the failure as an entry with its position; the other commands say it at
            // once.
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
    // span.field is the index of the selector that found the span, so it is compared with the
    // index of the loop below.
    const auto unmatched = [&](const FieldFile& file, size_t field) {
        for (const Span& span : file.spans)
            if (span.field == field)
                return false;
        return true;
    };
    // --match is a single selector at index 0, and this label stands where a field's path would.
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
        // With --field a and the files x and y, of which only y holds a, rekey goes on while check
        // lists x as unmatched. A run on trees alone is not failed here.
        if (anyNamed && !anywhere) {
            ++run.failures;
            Say(EscapeName(selectors[field]) + " matches nothing in the files given");
        }
    }
}

}  // namespace zeltcrypt_tool::fields
