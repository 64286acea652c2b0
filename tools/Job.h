// The files and key texts of one command on lines. Before anything is
// read: the inputs named (standard input when none is), each output
// looked at and a file to be replaced locked, and the files told apart,
// whatever names reach them. The key texts are wiped however the command
// ends.
#pragma once

#include "Options.h"
#include "Output.h"
#include "platform/Secret.h"

#include <memory>
#include <string>
#include <vector>

namespace zeltcrypt_tool {

class Job {
public:
    // outputIsInput: what to add when an output is also an input.
    Job(const Options& options, Output::Kind kind, const char* outputIsInput = "");
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    const std::vector<std::string>& Inputs() const { return m_inputs; }
    Output& OutputFor(size_t input) { return *m_outputs[m_options.inPlace ? input : 0]; }
    // In place, the output that holds input i, which is read through it;
    // otherwise nullptr.
    Output* HeldFor(size_t input) { return m_options.inPlace ? &OutputFor(input) : nullptr; }

    // The key text is asked for twice when it will encipher.
    void TakeKey(bool enciphers);
    // Before any file is read: a rekey that changes nothing would let its
    // operator believe the key was rotated.
    void TakeNewKey();
    const std::string& Key() const { return m_key.Text(); }
    const std::string& NewKey() const { return m_newKey.Text(); }

    void WriteAll();

private:
    void RequireInPlaceFiles() const;
    void PrepareOutputs(Output::Kind kind);
    void RequireFilesApart() const;

    const Options& m_options;
    const char* m_outputIsInput;
    std::vector<std::string> m_inputs;
    std::vector<std::unique_ptr<Output>> m_outputs;
    Secret m_key, m_newKey;
};

}  // namespace zeltcrypt_tool
