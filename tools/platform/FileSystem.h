// Files as the tool opens, reads and tells them apart, the same on every
// platform: descriptors of the C runtime, identities of regular files, who
// else may read a file. One implementation for each platform
// (unix/Files.cpp, win/Files.cpp).
#pragma once

#include "platform/Errors.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace zeltcrypt_tool::platform {

// A file's identity: device and inode, or on Windows the volume's serial
// number and the file index. Known only for regular files, the files that
// writing can destroy, and pipes, which two readers would split: a
// terminal or the null device as both input and output is no conflict.
struct FileId {
    bool known = false;
    uint64_t volume = 0, index = 0;
    bool operator==(const FileId& other) const
    {
        return known && other.known && volume == other.volume && index == other.index;
    }
    bool operator<(const FileId& other) const
    {
        return volume != other.volume ? volume < other.volume : index < other.index;
    }
};

FileId IdOfFile(const std::string& name);  // following links
FileId IdOfDescriptor(int fd);

// Whether name is a regular file (following links).
bool IsRegularFile(const std::string& name);
bool IsRegularDescriptor(int fd);

// The descriptor that a name such as /dev/stdin, /dev/stdout, /dev/fd/N or
// /proc/self/fd/N stands for, or -1 (always, on Windows).
int DescriptorOfName(const std::string& name);

// A descriptor open for reading, or -1 with errno set to a code of
// platform/Errors.h; a folder gives EISDIR on every platform. For a key
// file, waitForWriter false opens a FIFO without waiting for a writer, as a
// device or a pipe that never ends must not be waited for, and refuses a
// device's name (ErrorDevice) on Windows.
int OpenForReading(const std::string& name, bool waitForWriter = true);
// Up to size bytes into into; 0 at the end, -1 with errno set.
long ReadSome(int fd, char* into, size_t size);
void CloseDescriptor(int fd);

// A file of the caller's alone in the temporary folder (TMPDIR, else /tmp;
// on Windows the user's own), open for reading and writing, that has no
// name (O_TMPFILE, or removed at once) or loses it when it is closed
// (Windows), so that it goes with the tool however it ends. -1 with errno set.
int CreateScratchFile();
// Everything from holds, from its start, written to to as WriteAll writes
// it (a Windows console gets whole lines of text), whatever from's position.
// Where the kernel can copy from one to the other itself (sendfile), the
// bytes do not pass through the tool's memory. false with errno set.
bool CopyFromStart(int from, int to);

// Who besides its owner may read a file, in the platform's terms: on
// POSIX systems its permission bits, which let its group or others read
// it; on Windows the group an access entry lets read it, by the name
// Windows gives it ("Everyone", "Authenticated Users", "Users"), and mode
// 0. Nothing when nobody else may, or when the file's permissions cannot be
// read.
struct OtherReaders {
    unsigned mode = 0;
    std::string group;
};
std::optional<OtherReaders> OtherReadersOf(const std::string& name);

// Whether a file belongs to someone other than the caller and root, who
// could change it (never on Windows, where an administrator owns what
// others make).
bool BelongsToAnother(const std::string& name);

}  // namespace zeltcrypt_tool::platform
