// Job: a command's inputs and outputs prepared and told apart, and its key
// texts taken (Job.h).
#include "Job.h"

#include "Files.h"
#include "InPlace.h"
#include "KeyText.h"
#include "Messages.h"

namespace zeltcrypt_tool {

Job::Job(const Options& options, Output::Kind kind, const char* outputIsInput)
    : m_options(options), m_outputIsInput(outputIsInput)
{
    m_inputs = options.files.empty() ? std::vector<std::string>{"-"} : options.files;
    RequireInPlaceFiles();
    PrepareOutputs(kind);
    RequireFilesApart();
}

void Job::TakeKey(bool enciphers)
{
    m_key = FindKeyText(KeyTextSource(m_options.keyFile, enciphers), m_inputs);
}

void Job::TakeNewKey()
{
    m_newKey = FindKeyText(NewKeyTextSource(m_options.newKeyFile), m_inputs);
    RequireNewKey(m_key.Text(), m_newKey.Text());
}

void Job::WriteAll()
{
    WriteOutputs(m_outputs);
}

void Job::RequireInPlaceFiles() const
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
void Job::PrepareOutputs(Output::Kind kind)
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
void Job::RequireFilesApart() const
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

}  // namespace zeltcrypt_tool
