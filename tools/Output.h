// Where results go: decided and checked before anything is converted (a
// file to be replaced held and locked from then on), written only once
// everything has converted, and never at the cost of what was there. "-"
// as a name is standard output.
#pragma once

#include "Files.h"
#include "Replacement.h"
#include "platform/Secret.h"

#include <memory>
#include <string>
#include <vector>

namespace zeltcrypt_tool {

class Output {
public:
    // A new file of passwords, and a key file new or replaced, is for its
    // owner alone; a replaced file of texts or passwords keeps who may read it.
    enum class Kind { Texts, Passwords, Key };
    Output(std::string name, Kind kind);
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Finds what the name is, once:
    // - standard output (also /dev/stdout, /dev/fd/N), a device or a FIFO,
    //   which are written into directly, as cp and sort -o do;
    // - a regular file, new or existing, which is replaced through a
    //   temporary file beside it, with the file's owner, group, rights and
    //   attributes. An existing one is locked from now on. When another run
    //   holds it, a run that rewrites it in place (inPlace) refuses, and any
    //   other run says so and waits.
    // Fails, with the reason said, for what cannot be written safely (see
    // Replacement.h).
    void Prepare(bool inPlace = false);

    // What the name reaches, for telling outputs and inputs apart.
    FileId Id() const;
    bool Exists() const;
    const std::string& Name() const { return m_name; }
    SecretBuffer& Buffer() { return m_buffer; }
    // The locked file, read from its start: the input of an in-place run,
    // so that it is the very file that is replaced. Fails with the reason said.
    int OpenForReading();

    // Bytes added at the end as they are made. A regular file is written
    // as it is made: once the buffer holds a good part, its bytes go into
    // the temporary file, so that memory does not grow with the output;
    // nothing is in place before Commit. Fails with the reason said.
    void Add(const char* bytes, size_t size);
    // A report, which is written whatever follows: the others (standard
    // output, a device, a FIFO) are written into as it is made too.
    // Otherwise nothing reaches them before Write: what is more than a few
    // megabytes waits in a scratch file (CreateScratchFile).
    void WriteAsMade() { m_asMade = true; }
    // Writes the bytes: into the temporary file (synced) for a regular
    // file, straight into the others. Fails with the reason said.
    void Write();
    // The temporary file in place of the file, the file kept aside until
    // Finish; for the others, nothing. false with "NAME: reason" in reason.
    // alone: the only output of the run, which needs no undo.
    bool Commit(bool alone, std::string& reason);
    bool Undo(std::string& reason);
    // The replaced file removed and the folder synced; what fails is said,
    // and false when the folder could not be synced.
    bool Finish();

private:
    Replacement::Rights RightsOfNewFile() const;
    // A regular file, which is written as it is made.
    bool IntoFile() const { return !m_standardOutput && m_file.Streams(); }
    [[noreturn]] void FailToWrite(int error);
    void Keep(const char* bytes, size_t size);
    void WriteOut();
    void WriteBytes(const char* bytes, size_t size);

    std::string m_name;
    Kind m_kind;
    bool m_standardOutput = false, m_asMade = false;
    int m_scratch = -1;
    Replacement m_file;
    SecretBuffer m_buffer;
};

// The files of a run replaced with new contents, all or nothing: every
// temporary file is written and synced before the first is swapped in, and
// should a later one fail, the earlier ones are swapped back. No ending
// signal comes between the first swap and the last; only a crash there
// leaves some replaced, with what they held beside them. Each Output is
// made with its name and kind, Prepared (before anything is read, so that
// the files are held and locked), and filled through Buffer(); then this
// writes them. Fails with the reasons said.
void WriteOutputs(const std::vector<Output*>& outputs);
void WriteOutputs(const std::vector<std::unique_ptr<Output>>& outputs);

}  // namespace zeltcrypt_tool
