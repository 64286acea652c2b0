// The commands on lines, encrypt, decrypt, rekey and check: a Job's files
// and key texts, then every input read into a Batch or a Check (what each
// command promises is in Commands.h).
#include "Commands.h"

#include "Batch.h"
#include "Check.h"
#include "Evidence.h"
#include "fields/FieldOptions.h"
#include "Files.h"
#include "Job.h"
#include "KeyId.h"
#include "Messages.h"
#include "Output.h"
#include "platform/Secret.h"
#include "Terminal.h"

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

namespace zeltcrypt_tool {
namespace {

// Every line of the input name handed to lines (a Batch or a Check), read
// from held when it is the file being rewritten in place. A file rewritten
// in place keeps its bytes but the texts: its line ends, a last line
// without one, its byte order mark (put into out first).
template <typename Lines>
void ReadLines(Lines& lines, const std::string& name, Output* held = nullptr)
{
    InputFile input;
    if (held)
        input.Adopt(held->OpenForReading());
    else if (!input.Open(name))
        FailWithErrno(InputName(name), errno);
    LineReader reader(input);
    const std::function<void()> mark = [&] {
        if (held)
            held->Add(ByteOrderMark, sizeof ByteOrderMark - 1);
        else
            Warn(InputName(name) + " starts with a UTF-8 byte order mark; it is no part of the first line");
    };
    switch (lines.Read({name, reader, held != nullptr, mark})) {
    case LineReader::Got::Lines:
    case LineReader::Got::End: return;
    case LineReader::Got::Error: FailWithErrno(InputName(name), errno);
    case LineReader::Got::Utf16: Fail(ExitRefused, Utf16Refusal(InputName(name), InputName(name)));
    }
}

// What a batch or a report makes, into out as it is made.
Sink Into(Output& out)
{
    return [&out](const char* bytes, size_t size) { out.Add(bytes, size); };
}

// What tells the three conversions apart, beside what they do to a line.
enum ConversionFlags : unsigned {
    Enciphers = 1 << 0,       // the key text is asked for twice at a prompt
    Rekeys = 1 << 1,          // a new key text too
    AsksOnTerminal = 1 << 2,  // with no files and a terminal, one password is asked for
};
struct ConversionCommand {
    const Conversion& conversion;
    Output::Kind output;
    unsigned flags;
    const char* outputIsInput;  // what to add when an output is also an input
    bool Has(unsigned flag) const { return (flags & flag) != 0; }
};

// Every line of every input converted, or nothing written.
void Convert(const ConversionCommand& command, const Options& options)
{
    const bool keyTyped = IsKeyTextTyped(options.keyFile);
    Job job(options, command.output, command.outputIsInput);
    job.TakeKey(command.Has(Enciphers));
    RequireKeyId(options.fieldOptions.keyId, job.Key(), "key text", "--key-id");
    if (command.Has(Rekeys)) {
        job.TakeNewKey();
        RequireKeyId(options.fieldOptions.newKeyId, job.NewKey(), "new key text", "--new-key-id");
    }
    const BatchKeys keys{job.Key(), job.NewKey()};
    // On a terminal one password is asked for twice without echo, as
    // htpasswd does, instead of being read as echoed lines.
    if (command.Has(AsksOnTerminal) && options.files.empty() && InputIsTerminal()) {
        const Secret password = AskTwiceIfNeeded({"Password: ", "Repeat the password: ", "password", 2});
        Batch batch(command.conversion, keys, Into(job.OutputFor(0)), options.anyBytes);
        const std::string standardInput = "-";
        batch.TakeLine(standardInput, 1, password.Text(), LineEndFor("\n"));
        if (batch.Failures())
            Leave(ExitRefused);  // the line's message is said
        job.WriteAll();
        return;
    }
    size_t failures = 0;
    std::vector<size_t> lengths;  // of the first new texts, for a rekey's evidence
    for (size_t i = 0; i < job.Inputs().size(); ++i) {
        Batch batch(command.conversion, keys, Into(job.OutputFor(i)), options.anyBytes);
        ReadLines(batch, job.Inputs()[i], job.HeldFor(i));
        failures += batch.Failures();
        for (const size_t length : batch.FirstLengths())
            if (lengths.size() < 3)
                lengths.push_back(length);
        if (batch.NotUtf8())
            Say(InputName(job.Inputs()[i]) + " is not UTF-8 text; save it as UTF-8: " +
                Utf8Advice(InputName(job.Inputs()[i]), false) + " (or give --any-bytes for raw bytes)");
    }
    if (failures)
        Fail(ExitRefused, std::to_string(failures) + " line(s) failed; nothing was written");
    if (command.Has(Rekeys))
        RequireStrongEvidence(job.Key(), lengths, keyTyped);
    job.WriteAll();
}

}  // namespace

void Encrypt(const Options& options)
{
    if (options.fieldOptions.Used())
        return RunOnFields(FieldCommand::Encrypt, options);
    Convert({Encryption, Output::Kind::Texts, Enciphers | AsksOnTerminal, ""}, options);
}

void Decrypt(const Options& options)
{
    if (options.fieldOptions.Used())
        return RunOnFields(FieldCommand::Decrypt, options);
    Convert({Decryption, Output::Kind::Passwords, 0, ""}, options);
}

void Rekey(const Options& options)
{
    if (options.fieldOptions.Used())
        return RunOnFields(FieldCommand::Rekey, options);
    Convert({Rekeying, Output::Kind::Texts, Rekeys, "; use --in-place to rewrite a file"}, options);
}

void CheckTexts(const Options& options)
{
    if (options.fieldOptions.Used())
        return RunOnFields(FieldCommand::Check, options);
    Job job(options, Output::Kind::Texts);
    job.TakeKey(false);
    RequireKeyId(options.fieldOptions.keyId, job.Key(), "key text", "--key-id");
    // The report is written as it is made, whatever the lines say.
    Output& report = job.OutputFor(0);
    report.WriteAsMade();
    bool reportFailed = false;
    Check check(job.Key(),
                [&report, &reportFailed](const char* bytes, size_t size) {
                    try {
                        report.Add(bytes, size);
                    } catch (const Exit&) {
                        reportFailed = true;
                        throw;
                    }
                },
                options.anyBytes);
    // A file that cannot be read is a failing file: its reason is said, and
    // the others are still checked. A report that cannot be written ends
    // the run.
    size_t unread = 0;
    for (const auto& input : job.Inputs()) {
        try {
            ReadLines(check, input);
        } catch (const Exit&) {
            if (reportFailed)
                throw;
            ++unread;
        }
    }
    job.WriteAll();
    if (check.Failures() || unread)
        Leave(ExitRefused);  // the report and the messages name every line and file that failed
}

}  // namespace zeltcrypt_tool
