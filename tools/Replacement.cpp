// The protocol of replacing a file, step by step, above the platform's
// primitives (the steps, and why, in Replacement.h).
#include "Replacement.h"

#include "platform/Platform.h"
#include "platform/TemporaryFiles.h"

#include <cerrno>

namespace zeltcrypt_tool {
namespace {

using platform::Kind;
using platform::NoHandle;

// A name that changes between two looks is looked up again, this often.
constexpr int MostAttempts = 100;

// The name of a temporary file or a backup beside base: base itself, cut
// where there is no room, and a random suffix, so that a file left behind by
// a crash says whose it was. One case of letters, for folders that ignore
// case: 36^8 names.
std::string BesideName(const std::string& base)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bits[8] = {};
    platform::FillRandom(bits, sizeof bits);
    std::string suffix = ".zeltcrypt-";
    for (unsigned char bit : bits)
        suffix += letters[bit % 36];
    size_t kept = base.size() + suffix.size() <= platform::MostNameBytes ? base.size()
                                                                         : platform::MostNameBytes - suffix.size();
    // Not cut inside a UTF-8 sequence.
    while (kept > 0 && kept < base.size() && (static_cast<unsigned char>(base[kept]) & 0xC0) == 0x80)
        --kept;
    return base.substr(0, kept) + suffix;
}

}  // namespace

Replacement::~Replacement()
{
    Abandon();
    Drop();
}

void Replacement::Drop()
{
    platform::Release(m_held);
    platform::Release(m_place);
}

void Replacement::List(const std::string& name) const
{
    const platform::TemporariesHeld held;
    held.List(m_place.PathOf(name));
}

void Replacement::Unlist(const std::string& name) const
{
    platform::UnlistTemporary(m_place.PathOf(name));
}

platform::FileId Replacement::Id() const
{
    if (m_reached == Reached::Descriptor)
        return platform::IdOfDescriptor(m_descriptor);
    if (m_reached == Reached::File || (m_reached == Reached::Special && m_facts.pipe))
        return m_facts.id;
    return {};
}

int Replacement::Open(const std::string& name, bool wait)
{
    // The tool's own descriptors are written into as they are, never replaced.
    if ((m_descriptor = platform::DescriptorOfName(name)) >= 0) {
        m_reached = Reached::Descriptor;
        return 0;
    }
    for (int attempt = 0; attempt < MostAttempts; ++attempt) {
        Drop();
        int error = platform::Resolve(name, m_place, m_facts);
        if (error)
            return error;
        if (m_facts.kind == Kind::Folder)
            return EISDIR;
        if (m_facts.kind == Kind::Missing) {
            if (m_place.throughLink)
                return ErrorDanglingLink;
            m_reached = Reached::NewFile;
            return 0;
        }
        // Whatever it is, another user's file where others may write is
        // what an attack would look like.
        if (m_facts.foreign)
            return platform::ErrorForeignFile;
        // The file's owner and group stay; a file that would become the
        // caller's, as cp would make it, is refused instead.
        if (m_facts.kind == Kind::Regular && m_facts.handsOver)
            return m_facts.handsOver;
        // Opened for writing, so that a file the caller may not write is
        // refused now, before anything is replaced; from now on the file
        // is what was opened, whatever its name comes to reach.
        const platform::FileId resolved = m_facts.id;
        error = platform::OpenAt(m_place, m_facts.kind, m_held);
        if (error == ELOOP)
            continue;  // a link now: looked up again
        if (error)
            return error;
        if (platform::Describe(m_held, m_facts) != 0 || !(m_facts.id == resolved))
            continue;
        if (m_facts.kind != Kind::Regular) {
            m_reached = Reached::Special;
            return 0;
        }
        error = platform::Lock(m_held, false);
        if (error == EWOULDBLOCK && wait)
            error = platform::Lock(m_held, true);
        if (error)
            return error;
        // A run that held the lock may have replaced the file meanwhile.
        if (!platform::Names(m_place, m_place.base, m_held) || platform::Describe(m_held, m_facts) != 0)
            continue;
        m_reached = Reached::File;
        return 0;
    }
    return EAGAIN;
}

int Replacement::ReadHeld(int& fd) const
{
    return platform::ReadFromStart(m_held, fd);
}

int Replacement::Write(const char* bytes, size_t size, Rights rights)
{
    if (m_reached == Reached::Descriptor)
        return platform::WriteAll(m_descriptor, bytes, size) ? 0 : errno;
    if (m_reached == Reached::Special)
        return platform::WriteInto(m_held, bytes, size);
    int error = Append(bytes, size, rights);
    if (!error && (error = platform::Sync(m_temporary))) {
        const std::string left = Abandon();
        if (!left.empty())
            m_leftOver = left;
    }
    return error;
}

int Replacement::WriteFrom(int from)
{
    if (m_reached == Reached::Descriptor)
        return platform::CopyFromStart(from, m_descriptor) ? 0 : errno;
    return platform::CopyInto(m_held, from);
}

int Replacement::Append(const char* bytes, size_t size, Rights rights)
{
    int error = m_temporary.file == NoHandle ? Create(rights) : 0;
    if (!error && (error = platform::Append(m_temporary, bytes, size))) {
        const std::string left = Abandon();
        if (!left.empty())
            m_leftOver = left;
    }
    return error;
}

int Replacement::Create(Rights rights)
{
    m_ownRights = rights == Rights::OwnerOnly;
    int error = EEXIST;
    for (int attempt = 0; attempt < MostAttempts && error == EEXIST; ++attempt) {
        m_temporaryName = BesideName(m_place.base);
        const platform::TemporariesHeld held;
        error = platform::CreateBeside(m_place, m_temporaryName, rights,
                                       m_reached == Reached::File ? m_held : NoHandle, m_temporary);
        if (!error && !m_temporary.goesOnClose)
            held.List(m_place.PathOf(m_temporaryName));
    }
    if (error) {
        m_temporaryName.clear();
        m_folderRefused = true;
    }
    return error;
}

std::string Replacement::Abandon()
{
    if (m_temporary.file == NoHandle && m_temporaryName.empty())
        return "";
    const bool removeByName = !m_temporary.goesOnClose && !m_temporaryName.empty();
    platform::Release(m_temporary.file);
    std::string left;
    if (removeByName) {
        if (platform::Remove(m_place, m_temporaryName) != 0)
            left = m_place.PathOf(m_temporaryName);
        Unlist(m_temporaryName);
    }
    m_temporary = {};
    m_temporaryName.clear();
    return left;
}

// Nothing another writer does to a file goes unseen by all of these. A
// rename changes the renamed file's change time, so after a swap only the
// size and the modification time can tell.
bool Replacement::Unchanged(bool changeTimeToo) const
{
    platform::Facts now;
    return platform::Describe(m_held, now) == 0 && now.id == m_facts.id && now.size == m_facts.size &&
        now.modified == m_facts.modified && (!changeTimeToo || now.changed == m_facts.changed);
}

// The temporary file given a lasting name, and listed for a signal's
// removal in the same step: on Linux it had no name until now.
int Replacement::Settle()
{
    const bool unnamed = !m_temporary.named, listed = !m_temporary.goesOnClose;
    int error = EEXIST;
    for (int attempt = 0; attempt < MostAttempts && error == EEXIST; ++attempt) {
        if (unnamed && attempt > 0)
            m_temporaryName = BesideName(m_place.base);
        const platform::TemporariesHeld held;
        error = platform::Name(m_place, m_temporary, m_temporaryName);
        if (!error && !listed)
            held.List(m_place.PathOf(m_temporaryName));
        if (!unnamed)
            break;
    }
    return error;
}

int Replacement::Commit(bool alone)
{
    if (m_reached == Reached::Descriptor || m_reached == Reached::Special)
        return 0;
    int error = 0;
    if (m_reached == Reached::NewFile) {
        // Straight to the file's name where the temporary has none yet;
        // otherwise renamed there, but never over a file that appeared.
        if (!m_temporary.named) {
            error = platform::Name(m_place, m_temporary, m_place.base);
        } else if (!(error = Settle())) {
            error = platform::Rename(m_place, m_temporaryName, m_place.base, true);
            if (!error)
                Unlist(m_temporaryName);
        }
        if (error)
            return error == EEXIST ? ErrorAppeared : error;
        m_temporaryName.clear();
        m_temporary = {};
        m_committed = true;
        return 0;
    }
    if (!Unchanged(true) || !platform::Names(m_place, m_place.base, m_held))
        return platform::ErrorChanged;
    if ((error = Settle()))
        return error;
    // Everything that undoing needs is had before the swap: the backup's
    // name, listed for a signal's removal.
    m_backup = BesideName(m_place.base);
    const std::string proposed = m_backup;
    List(proposed);
    error = platform::SwapIn(m_place, m_temporaryName, m_backup, m_ownRights);
    if (error == platform::ErrorCannotKeep && alone) {
        Unlist(proposed);
        m_backup.clear();
        if ((error = platform::Rename(m_place, m_temporaryName, m_place.base, false)))
            return error;
        Unlist(m_temporaryName);
        m_temporaryName.clear();
        m_temporary = {};
        return 0;  // nothing to finish: the replaced file is gone
    }
    if (error) {
        Unlist(proposed);
        m_backup.clear();
        return error;
    }
    // Where the swap kept the replaced file under the temporary's name, the
    // name proposed for it is not used; otherwise the temporary's name is gone.
    Unlist(m_backup == m_temporaryName ? proposed : m_temporaryName);
    m_temporaryName.clear();
    m_temporary = {};
    m_committed = true;
    // Another writer may have written into the file since it was checked,
    // or while it was being swapped out.
    if (!Unchanged(false) || !platform::Names(m_place, m_backup, m_held))
        return Undo() == 0 ? platform::ErrorChanged : ErrorNotPutBack;
    return 0;
}

int Replacement::Undo()
{
    if (!m_committed)
        return 0;
    // One rename, which needs nothing that a failure before it may have
    // used up.
    const int error = m_reached == Reached::NewFile ? platform::Remove(m_place, m_place.base)
                                                    : platform::Rename(m_place, m_backup, m_place.base, false);
    if (error) {
        if (m_reached == Reached::File) {
            m_leftOver = m_place.PathOf(m_backup);  // the only copy of what the file held
            Unlist(m_backup);
        } else {
            m_leftOver = m_place.PathOf(m_place.base);
        }
        m_backup.clear();
        m_committed = false;  // nothing more can be done; LeftOver says where it is
        return error;
    }
    if (!m_backup.empty())
        Unlist(m_backup);
    m_backup.clear();
    m_committed = false;
    return 0;
}

int Replacement::Finish()
{
    if (!m_committed)
        return 0;
    m_committed = false;
    if (m_reached != Reached::File)
        return 0;
    platform::Release(m_held);  // it is the backup, which goes now
    const int error = platform::Remove(m_place, m_backup);
    if (error)
        m_leftOver = m_place.PathOf(m_backup);
    Unlist(m_backup);
    m_backup.clear();
    return error;
}

int Replacement::SyncFolder() const
{
    return m_reached == Reached::NewFile || m_reached == Reached::File ? platform::SyncFolder(m_place) : 0;
}

}  // namespace zeltcrypt_tool
