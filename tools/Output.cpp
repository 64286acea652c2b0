#include "Output.h"

#include "Messages.h"
#include "platform/Platform.h"
#include "platform/TemporaryFiles.h"

#include <cerrno>
#include <cstdio>

namespace zeltcrypt_tool {
namespace {

using platform::Failure;
using platform::Replacement;

std::string Said(const std::string& name, const Failure& why)
{
    const std::string reason = why.error ? ReasonFor(why.error) + (why.words.empty() ? "" : " " + why.words) : why.words;
    return OutputName(name) + ": " + reason;
}

}  // namespace

Output::Output(std::string name, Kind kind) : m_name(std::move(name)), m_kind(kind) {}

void Output::Prepare(bool inPlace)
{
    if (m_name == "-") {
        m_standardOutput = true;
        return;
    }
    Failure why;
    Replacement::Opened opened = m_file.Open(m_name, false, why);
    if (opened == Replacement::Opened::Busy) {
        if (inPlace)
            Fail(ExitRefused, OutputName(m_name) + ": another run is rewriting it; run again once it has ended");
        Say(OutputName(m_name) + ": waiting for another run to finish with it");
        opened = m_file.Open(m_name, true, why);
    }
    if (opened != Replacement::Opened::Yes)
        Fail(ExitRefused, Said(m_name, why));
    if (m_file.Links() > 1)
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
    Failure why;
    const int fd = m_file.OpenHeldForReading(why);
    if (fd < 0)
        Fail(ExitRefused, Said(m_name, why));
    return fd;
}

void Output::Write()
{
    std::fflush(stdout);
    if (m_standardOutput) {
        // Standard output may be a console, which takes text its own way.
        if (!platform::WriteAll(1, m_buffer.Data(), m_buffer.Size()))
            FailWithErrno(OutputName(m_name), errno);
        return;
    }
    const bool replaced = Exists();
    const Replacement::Rights rights = m_kind == Kind::Key ? Replacement::Rights::OwnerOnly
        : replaced                                         ? Replacement::Rights::Kept
        : m_kind == Kind::Passwords                        ? Replacement::Rights::OwnerOnly
                                                           : Replacement::Rights::Default;
    Failure why;
    if (!m_file.Write(m_buffer.Data(), m_buffer.Size(), rights, why))
        Fail(ExitRefused, Said(m_name, why));
}

bool Output::Commit(std::string& reason)
{
    Failure why;
    if (m_standardOutput || m_file.Commit(why))
        return true;
    reason = Said(m_name, why);
    return false;
}

bool Output::Undo(std::string& reason)
{
    Failure why;
    if (m_standardOutput || m_file.Undo(why))
        return true;
    reason = Said(m_name, why);
    return false;
}

void Output::Finish()
{
    if (!m_standardOutput)
        m_file.Finish();
}

void WriteOutputs(const std::vector<Output*>& outputs)
{
    for (Output* out : outputs)
        out->Write();
    std::string reason;
    {
        const platform::TemporariesHeld noEnding;
        size_t committed = 0;
        while (committed < outputs.size() && outputs[committed]->Commit(reason))
            ++committed;
        if (committed < outputs.size()) {
            Say(reason);
            bool back = true;
            while (committed-- > 0) {
                if (!outputs[committed]->Undo(reason)) {
                    Say(reason + "; it could not be put back (what it held is in " +
                        FileName(outputs[committed]->Aside()) + ")");
                    back = false;
                }
            }
            if (back && outputs.size() > 1)
                Say("no file was replaced");
            Leave(ExitRefused);
        }
    }
    for (Output* out : outputs)
        out->Finish();
}

void WriteOutputs(const std::vector<std::unique_ptr<Output>>& outputs)
{
    std::vector<Output*> all;
    for (const auto& out : outputs)
        all.push_back(out.get());
    WriteOutputs(all);
}

}  // namespace zeltcrypt_tool
