#include "Commands.h"

#include "Batch.h"
#include "Check.h"
#include "Evidence.h"
#include "fields/FieldOptions.h"
#include "Files.h"
#include "InPlace.h"
#include "KeyId.h"
#include "KeyText.h"
#include "Messages.h"
#include "Output.h"
#include "platform/Secret.h"
#include "Terminal.h"
#include "platform/Platform.h"
#include "TextFormat.h"
#include "zeltcrypt/zeltcrypt.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>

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

// The inputs, the outputs and the key texts of one command; the key texts
// are wiped however it ends.
class Job {
public:
    // outputIsInput: what to add when an output is also an input.
    Job(const Options& options, Output::Kind kind, const char* outputIsInput = "")
        : m_options(options), m_outputIsInput(outputIsInput)
    {
        m_inputs = options.files.empty() ? std::vector<std::string>{"-"} : options.files;
        RequireInPlaceFiles();
        PrepareOutputs(kind);
        RequireFilesApart();
    }
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    const std::vector<std::string>& Inputs() const { return m_inputs; }
    Output& OutputFor(size_t input) { return *m_outputs[m_options.inPlace ? input : 0]; }
    // Every line of input i into lines; in place, from the file held.
    template <typename Lines>
    void Read(Lines& lines, size_t i)
    {
        ReadLines(lines, m_inputs[i], m_options.inPlace ? &OutputFor(i) : nullptr);
    }

    // The key text is asked for twice when it will encipher.
    void TakeKey(bool enciphers)
    {
        m_key = FindKeyText(KeyTextSource(m_options.keyFile, enciphers), m_inputs);
    }
    // Before any file is read: a rekey that changes nothing would let its
    // operator believe the key was rotated.
    void TakeNewKey()
    {
        m_newKey = FindKeyText(NewKeyTextSource(m_options.newKeyFile), m_inputs);
        RequireNewKey(m_key.Text(), m_newKey.Text());
    }
    const std::string& Key() const { return m_key.Text(); }
    const std::string& NewKey() const { return m_newKey.Text(); }

    void WriteAll() { WriteOutputs(m_outputs); }

private:
    void RequireInPlaceFiles() const
    {
        if (!m_options.inPlace)
            return;
        if (m_options.files.empty())
            Fail(ExitUsage, "--in-place needs the files to rewrite");
        for (const auto& name : m_inputs) {
            if (name == "-")
                Fail(ExitUsage, "--in-place cannot rewrite standard input");
            RequireRewritableInPlace(name);
        }
    }

    // Each output is looked at, and a file to be replaced locked, before
    // anything is read.
    void PrepareOutputs(Output::Kind kind)
    {
        if (!m_options.inPlace) {
            m_outputs.push_back(std::make_unique<Output>(m_options.output.empty() ? "-" : m_options.output, kind));
            m_outputs.back()->Prepare();
            return;
        }
        std::vector<FileId> ids;
        std::vector<std::string> named;
        for (const size_t i : KeepFirstNameOfEachFile(m_inputs, ids)) {
            named.push_back(m_inputs[i]);
            m_outputs.push_back(std::make_unique<Output>(m_inputs[i], kind));
        }
        m_inputs = named;
        std::vector<Output*> outputs;
        for (const auto& output : m_outputs)
            outputs.push_back(output.get());
        PrepareInIdentityOrder(outputs, ids);
    }

    // Files are compared as files, whatever names reach them: an output that
    // is an input (but through --in-place) or a key file would be destroyed,
    // and an input that is standard error would grow with every message.
    void RequireFilesApart() const
    {
        const FileId errors = IdOfStandardError();
        for (const auto& name : m_inputs)
            if (errors == IdOf(name))
                Fail(ExitUsage, "the input " + InputName(name) + " is also standard error, where messages go");
        if (m_options.inPlace)
            return;
        const Output& out = *m_outputs.front();
        const FileId id = out.Id();
        const std::string shown = out.Name() == "-" ? OutputName("-") : "the output " + OutputName(out.Name());
        for (const auto& name : m_inputs)
            if (id == IdOf(name))
                Fail(ExitUsage, shown + " is also the input " + InputName(name) + m_outputIsInput);
        for (const std::string* keyFile : {&m_options.keyFile, &m_options.newKeyFile})
            if (!keyFile->empty() && id == IdOf(*keyFile))
                Fail(ExitUsage, shown + " is the key file " + FileName(*keyFile) +
                                    "; writing it would destroy the key text");
    }

    const Options& m_options;
    const char* m_outputIsInput;
    std::vector<std::string> m_inputs;
    std::vector<std::unique_ptr<Output>> m_outputs;
    Secret m_key, m_newKey;
};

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
        job.Read(batch, i);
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
    job.OutputFor(0).WriteAsMade();
    Check check(job.Key(), Into(job.OutputFor(0)), options.anyBytes);
    // A file that cannot be read is a failing file: its reason is said, and
    // the others are still checked.
    size_t unread = 0;
    for (const auto& input : job.Inputs()) {
        try {
            ReadLines(check, input);
        } catch (const Exit&) {
            ++unread;
        }
    }
    job.WriteAll();
    if (check.Failures() || unread)
        Leave(ExitRefused);  // the report and the messages name every line and file that failed
}

void MakeNewKey(const Options& options)
{
    Output out(options.output.empty() ? "-" : options.output, Output::Kind::Key);
    out.Prepare();
    if (out.Exists() && !options.force)
        Fail(ExitRefused, OutputName(out.Name()) + " exists; --force replaces it, and the key text it holds "
                          "(rekey the texts made with it first)");
    // 16 characters of the Base64 alphabet, 6 random bits each: 96 bits, all
    // that 16 bytes of a text safe in any configuration file can hold.
    unsigned char random[ZELTCRYPT_KEY_BYTES];
    if (!platform::FillRandom(random, sizeof random))
        FailWithErrno("the system's generator of random numbers", errno);
    const std::string_view alphabet = zeltcrypt::Base64Alphabet;
    for (unsigned char bits : random)
        out.Buffer().Append(alphabet[bits & 63u]);
    zeltcrypt::Wipe(random, sizeof random);
    const std::string id = KeyIdOf(Secret(out.Buffer().Data(), out.Buffer().Size()).Text());
    out.Buffer().Append(platform::NewLine, std::strlen(platform::NewLine));
    WriteOutputs({&out});
    Say("key id " + id);
}

}  // namespace zeltcrypt_tool
