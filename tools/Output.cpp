#include "Output.h"

#include "Messages.h"
#include "platform/Platform.h"
#include "platform/TemporaryFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace zeltcrypt_tool {
namespace {

// What waits in memory, at most, for an output that is written only at
// the end: the whole output of most runs.
constexpr size_t HeldInMemory = 8 << 20;

std::string Said(const std::string& name, int error)
{
    return OutputName(name) + ": " + ReasonFor(error);
}

}  // namespace

Output::Output(std::string name, Kind kind) : m_name(std::move(name)), m_kind(kind) {}

Output::~Output()
{
    if (m_scratch >= 0)
        platform::CloseDescriptor(m_scratch);
    const std::string left = m_file.Abandon();
    if (!left.empty())
        Warn("the temporary file " + FileName(left) + " could not be removed; remove it, it holds a copy of " +
             OutputName(m_name) + "'s new contents");
}

void Output::Prepare(bool inPlace)
{
    if (m_name == "-") {
        m_standardOutput = true;
        return;
    }
    int error = m_file.Open(m_name, false);
    if (error == EWOULDBLOCK) {
        // flock and LockFileEx say only that someone holds it.
        if (inPlace)
            Fail(ExitRefused, OutputName(m_name) + ": another program holds a lock on it (another run of zeltcrypt?); "
                                                   "run again once it has ended");
        Say(OutputName(m_name) + ": waiting for the program that holds a lock on it (another run of zeltcrypt?)");
        error = m_file.Open(m_name, true);
    }
    if (error)
        Fail(ExitRefused, Said(m_name, error));
    if (m_file.Links() > 1 && m_file.What() == Replacement::Reached::File)
        Fail(ExitRefused, OutputName(m_name) + ": the file has " + std::to_string(m_file.Links()) +
                              " hard links; replacing it would split them");
}

FileId Output::Id() const
{
    return m_standardOutput ? IdOfStandardOutput() : m_file.Id();
}

bool Output::Exists() const
{
    return !m_standardOutput && m_file.What() == Replacement::Reached::File;
}

int Output::OpenForReading()
{
    int fd = -1;
    if (const int error = m_file.ReadHeld(fd))
        Fail(ExitRefused, Said(m_name, error));
    return fd;
}

Replacement::Rights Output::RightsOfNewFile() const
{
    return m_kind == Kind::Key ? Replacement::Rights::OwnerOnly
        : Exists()             ? Replacement::Rights::Kept
        : m_kind == Kind::Passwords ? Replacement::Rights::OwnerOnly
                                    : Replacement::Rights::Default;
}

void Output::FailToWrite(int error)
{
    if (m_file.FolderRefused())
        Fail(ExitRefused, OutputName(m_name) + ": its folder " + FileName(m_file.Folder()) +
                              " refuses a new file beside it (" + ReasonFor(error) + ")");
    Fail(ExitRefused, Said(m_name, error));
}

void Output::Add(const char* bytes, size_t size)
{
    constexpr size_t GoodPart = 1 << 20;
    // Once what waits for the others is in a scratch file, it goes there
    // as a file's bytes go into the file: each piece as it comes.
    const bool streams = IntoFile() || m_scratch >= 0;
    if (streams && size >= GoodPart / 16) {
        // Large enough to be written as it stands, without a copy.
        Keep(m_buffer.Data(), m_buffer.Size());
        m_buffer.Clear();
        Keep(bytes, size);
        return;
    }
    m_buffer.Append(bytes, size);
    if (m_buffer.Size() < GoodPart)
        return;
    if (m_asMade) {
        WriteOut();
    } else if (streams || m_buffer.Size() >= HeldInMemory) {
        Keep(m_buffer.Data(), m_buffer.Size());
    } else {
        return;
    }
    m_buffer.Clear();
}

// Bytes into the temporary file, or for the others into the scratch file,
// which keeps them for Write.
void Output::Keep(const char* bytes, size_t size)
{
    if (size == 0)
        return;
    if (IntoFile()) {
        if (const int error = m_file.Append(bytes, size, RightsOfNewFile()))
            FailToWrite(error);
        return;
    }
    const std::string what = "a temporary file for " + OutputName(m_name);
    if (m_scratch < 0 && (m_scratch = platform::CreateScratchFile()) < 0)
        FailWithErrno(what, errno);
    if (!platform::WriteAll(m_scratch, bytes, size))
        FailWithErrno(what, errno);
}

// What the output holds, into standard output, a device or a FIFO.
void Output::WriteOut()
{
    std::fflush(stdout);
    if (m_scratch >= 0) {
        if (m_standardOutput && !platform::CopyFromStart(m_scratch, 1))
            FailWithErrno(OutputName(m_name), errno);
        if (!m_standardOutput)
            if (const int error = m_file.WriteFrom(m_scratch))
                FailToWrite(error);
        platform::CloseDescriptor(m_scratch);
        m_scratch = -1;
    }
    WriteBytes(m_buffer.Data(), m_buffer.Size());
}

void Output::WriteBytes(const char* bytes, size_t size)
{
    if (m_standardOutput) {
        // Standard output may be a console, which takes text its own way.
        if (!platform::WriteAll(1, bytes, size))
            FailWithErrno(OutputName(m_name), errno);
        return;
    }
    if (const int error = m_file.Write(bytes, size, RightsOfNewFile()))
        FailToWrite(error);
}

void Output::Write()
{
    if (!IntoFile())
        return WriteOut();
    // The passwords are as readable as the file was: said, not changed,
    // since its owner chose who may read it.
    if (Exists() && m_kind == Kind::Passwords)
        if (const auto readers = OtherReadersOf(m_name))
            Warn(OutputName(m_name) + " can be read by others (" + ReadersName(*readers) + "), and so can the "
                 "passwords written into it; " + ReadersRemedy(*readers));
    if (const int error = m_file.Write(m_buffer.Data(), m_buffer.Size(), RightsOfNewFile()))
        FailToWrite(error);
}

bool Output::Commit(bool alone, std::string& reason)
{
    if (m_standardOutput)
        return true;
    const int error = m_file.Commit(alone);
    if (!error)
        return true;
    reason = Said(m_name, error);
    if (!m_file.LeftOver().empty())
        reason += " (what it held is in " + FileName(m_file.LeftOver()) + ")";
    return false;
}

bool Output::Undo(std::string& reason)
{
    if (m_standardOutput)
        return true;
    const int error = m_file.Undo();
    if (!error)
        return true;
    const std::string left = m_file.LeftOver();
    reason = Said(m_name, error) + (m_file.What() == Replacement::Reached::File
                                        ? "; it could not be put back (what it held is in " + FileName(left) + ")"
                                        : "; the new file could not be removed");
    return false;
}

bool Output::Finish()
{
    if (m_standardOutput)
        return true;
    if (m_file.Finish())
        Warn("the replaced contents of " + OutputName(m_name) + " could not be removed; they are in " +
             FileName(m_file.LeftOver()));
    const int error = m_file.SyncFolder();
    if (error)
        Say(OutputName(m_name) + ": it was replaced, but its folder could not be synced (" + ReasonFor(error) +
            "); a crash may still lose the change");
    return error == 0;
}

void WriteOutputs(const std::vector<Output*>& outputs)
{
    for (Output* out : outputs)
        out->Write();
    std::string reason;
    {
        const platform::TemporariesHeld noEnding;
        // The undo needs no handle and little memory, but what it needs
        // must not be what the failure used up: a reserve, let go of first.
        std::unique_ptr<char[]> reserve(new char[1 << 16]);
        size_t committed = 0;
        try {
            while (committed < outputs.size() && outputs[committed]->Commit(outputs.size() == 1, reason))
                ++committed;
        } catch (const std::bad_alloc&) {
            reason = OutputName(outputs[committed]->Name()) + ": out of memory";
        }
        if (committed < outputs.size()) {
            reserve.reset();
            Say(reason);
            bool back = true;
            ++committed;  // the one that failed may have swapped before it did
            while (committed-- > 0) {
                if (!outputs[committed]->Undo(reason)) {
                    Say(reason);
                    back = false;
                }
            }
            if (back && outputs.size() > 1)
                Say("no file was replaced");
            Leave(ExitRefused);
        }
    }
    bool synced = true;
    for (Output* out : outputs)
        synced = out->Finish() && synced;
    if (!synced)
        Leave(ExitRefused);
}

void WriteOutputs(const std::vector<std::unique_ptr<Output>>& outputs)
{
    std::vector<Output*> all;
    for (const auto& out : outputs)
        all.push_back(out.get());
    WriteOutputs(all);
}

}  // namespace zeltcrypt_tool
