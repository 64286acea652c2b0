// What the tool does with what only POSIX systems have: targets that are not
// regular files, links, owners and modes, devices and FIFOs, other users,
// file size limits, locks held by another process, signals, and memory.
#include "Support.h"
#include "ToolHarness.h"

#include "zeltcrypt/zeltcrypt.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#if ZELTCRYPT_HAVE_LIBACL
#include <acl/libacl.h>
#include <sys/acl.h>
#endif
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <thread>

using namespace testing_support;
using namespace tool_harness;

namespace {

struct stat LinkInfo(const std::string& path)
{
    struct stat info {};
    lstat(path.c_str(), &info);
    return info;
}

// Files a run left behind beside name: its temporary files.
std::vector<std::string> LeftBeside(const std::string& folder, const std::string& name)
{
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string file = entry.path().filename().string();
        if (file.rfind(name + ".", 0) == 0 || file.find(".zeltcrypt") != std::string::npos)
            left.push_back(file);
    }
    return left;
}

int ModeOf(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

}  // namespace

// -o writes into what is not a regular file, replaces a regular file through
// the link that names it, keeps its owner, group and mode, and refuses what
// replacing would break.
TEST_F(ToolTest, OutputTargetsKeepWhatTheyAre)
{
    const bool root = geteuid() == 0;
    const std::string key = KeyFile("key", Key), passwords = File("passwords", "one\ntwo\n");
    const std::string texts = TextsOf(Key, {"one", "two"});
    int fifoReader = -1;
    struct Case {
        const char* what;
        bool needsRoot;
        std::function<std::string()> make;  // the name given to -o
        int status;
        std::function<void(const std::string&, const Outcome&)> check;
    } cases[] = {
        {"a device", true,
         [&] {
             mknod((m_dir + "/null").c_str(), S_IFCHR | 0666, makedev(1, 3));
             return m_dir + "/null";
         },
         0, [](const std::string& name, const Outcome&) { EXPECT_TRUE(S_ISCHR(LinkInfo(name).st_mode)); }},
        {"a full device", true,
         [&] {
             mknod((m_dir + "/full").c_str(), S_IFCHR | 0666, makedev(1, 7));
             return m_dir + "/full";
         },
         1,
         [](const std::string& name, const Outcome& r) {
             EXPECT_TRUE(S_ISCHR(LinkInfo(name).st_mode));
             EXPECT_EQ(r.err, "zeltcrypt: " + name + ": No space left on device\n");
         }},
        {"a FIFO with a reader", false,
         [&] {
             const std::string fifo = m_dir + "/fifo";
             mkfifo(fifo.c_str(), 0600);
             // A reader that waits for no writer, read once the tool is
             // done (the texts fit in the pipe): no thread of the test runs
             // while the tool is forked, which an emulator may hang in.
             fifoReader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
             EXPECT_GE(fifoReader, 0);
             return fifo;
         },
         0,
         [&](const std::string& name, const Outcome&) {
             EXPECT_TRUE(S_ISFIFO(LinkInfo(name).st_mode));
             std::string fromFifo;
             char got[4096];
             for (ssize_t n; (n = read(fifoReader, got, sizeof got)) > 0;)
                 fromFifo.append(got, static_cast<size_t>(n));
             close(fifoReader);
             EXPECT_EQ(fromFifo, texts);
         }},
        {"a symbolic link", false,
         [&] {
             File("linked", "old\n");
             symlink("linked", (m_dir + "/link").c_str());
             return m_dir + "/link";
         },
         0,
         [&](const std::string& name, const Outcome&) {
             EXPECT_TRUE(S_ISLNK(LinkInfo(name).st_mode));
             EXPECT_EQ(Slurp(m_dir + "/linked"), texts);
         }},
        {"another user's file, mode 0640", true,
         [&] {
             const std::string owned = File("owned", "old\n", 0640);
             EXPECT_EQ(chown(owned.c_str(), 65534, 65534), 0);
             return owned;
         },
         0,
         [&](const std::string& name, const Outcome&) {
             const struct stat info = LinkInfo(name);
             EXPECT_EQ(info.st_uid, 65534u);
             EXPECT_EQ(info.st_gid, 65534u);
             EXPECT_EQ(info.st_mode & 07777, 0640u);
             EXPECT_EQ(Slurp(name), texts);
         }},
        {"a file with two hard links", false,
         [&] {
             const std::string first = File("first", "old\n");
             link(first.c_str(), (m_dir + "/second").c_str());
             return first;
         },
         1,
         [&](const std::string& name, const Outcome& r) {
             EXPECT_EQ(LinkInfo(name).st_nlink, 2u);
             EXPECT_EQ(Slurp(m_dir + "/second"), "old\n");
             EXPECT_EQ(r.err, "zeltcrypt: " + name + ": the file has 2 hard links; replacing it would split them\n");
         }},
        {"a link to nothing", false,
         [&] {
             symlink("nowhere", (m_dir + "/dangling").c_str());
             return m_dir + "/dangling";
         },
         1,
         [&](const std::string& name, const Outcome&) {
             EXPECT_TRUE(S_ISLNK(LinkInfo(name).st_mode));
             EXPECT_FALSE(std::filesystem::exists(m_dir + "/nowhere"));
         }},
        {"standard output by name", false, [] { return std::string("/dev/stdout"); }, 0,
         [&](const std::string&, const Outcome& r) { EXPECT_EQ(r.out, texts); }},
        {"a file whose name leaves no room for a suffix", false,
         [&] { return File(std::string(250, 'n'), "old\n"); }, 0,
         [&](const std::string& name, const Outcome&) { EXPECT_EQ(Slurp(name), texts); }},
    };
    for (const auto& c : cases) {
        if (c.needsRoot && !root)
            continue;
        SCOPED_TRACE(c.what);
        const std::string name = c.make();
        const Outcome r = Run({"encrypt", "--key-file", key, "-o", name, passwords});
        EXPECT_EQ(r.status, c.status) << r.err;
        c.check(name, r);
        EXPECT_TRUE(LeftBeside(m_dir, std::filesystem::path(name).filename().string()).empty());
    }
}

// A key file is read with a bound: a device that never ends is refused, and
// a FIFO without a writer is not waited for.
TEST_F(ToolTest, KeyFilesAreReadWithABound)
{
    const std::string passwords = File("passwords", "one\n"), fifo = m_dir + "/key-fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const Outcome zero = Run({"encrypt", "--key-file", "/dev/zero", passwords});
    EXPECT_EQ(zero.status, 1);
    EXPECT_NE(zero.err.find("has no line end in its first 4096 bytes"), std::string::npos) << zero.err;
    const Outcome waiting = Run({"encrypt", "--key-file", fifo, passwords});
    EXPECT_EQ(waiting.status, 1);
    EXPECT_NE(waiting.err.find("the key text is empty"), std::string::npos) << waiting.err;
    // The key file standing for standard input, which is also being read.
    const Outcome both = Run({"encrypt", "--key-file", "/dev/stdin"}, "pw\n");
    EXPECT_EQ(both.status, 2);
    EXPECT_EQ(both.err, "zeltcrypt: the key file /dev/stdin is also an input (standard input); give them apart\n");
}

// A run that finds the file it rewrites in place locked by another program
// (another run, most likely, but a lock does not say whose it is) refuses
// at once, naming it, and never converts the other run's result; a run
// that only writes into the file says that it waits, and waits.
TEST_F(ToolTest, RunsThatMeetAnotherRunRefuseOrWait)
{
    const std::string key = KeyFile("key", Key), newKey = KeyFile("new", NewKey);
    const std::string before = TextsOf(Key, {"one", "two"}), texts = File("texts", before);
    const int held = open(texts.c_str(), O_RDONLY | O_CLOEXEC);  // the runs must not inherit the lock
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    Started inPlace = Launch({"rekey", "--key-file", key, "--new-key-file", newKey, "--in-place", texts}, {});
    RunOptions password;
    password.input = "pw\n";
    Started waiting = Launch({"encrypt", "--key-file", key, "-o", texts}, password);
    // Until both have said what they do, or long past it (under an emulator too).
    const auto says = [&](const Started& run, const std::string& what) {
        for (int i = 0; i < 3000 && Slurp(run.err).find(what) == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    says(inPlace, "holds a lock");
    says(waiting, "waiting");
    EXPECT_EQ(Slurp(texts), before);
    close(held);
    const Outcome refused = Await(inPlace), waited = Await(waiting);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "zeltcrypt: " + texts + ": another program holds a lock on it (another run of zeltcrypt?); "
                           "run again once it has ended\n");
    EXPECT_EQ(waited.status, 0) << waited.err;
    EXPECT_EQ(waited.err, "zeltcrypt: " + texts + ": waiting for the program that holds a lock on it (another run "
                          "of zeltcrypt?)\n");
    EXPECT_EQ(Slurp(texts), TextsOf(Key, {"pw"}));
}

// The file rewritten is the file read, whatever its name reaches later: a
// link flipped to another release while the key is being read changes
// nothing in that release.
TEST_F(ToolTest, InPlaceRewritesTheFileItRead)
{
    std::filesystem::create_directory(m_dir + "/r1");
    std::filesystem::create_directory(m_dir + "/r2");
    const std::string first = File("r1/texts", TextsOf(Key, {"one"})), second = File("r2/texts", TextsOf(Key, {"two"}));
    const std::string current = m_dir + "/current", fifo = m_dir + "/key";
    ASSERT_EQ(symlink("r1", current.c_str()), 0);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int writer = open(fifo.c_str(), O_RDWR | O_CLOEXEC);  // the key comes when the test says
    Started run = Launch({"rekey", "--key-file", fifo, "--new-key-file", KeyFile("new", NewKey), "--in-place",
                          current + "/texts"},
                         {});
    // Until the run holds the file (under an emulator too), then flipped.
    const int probe = open(first.c_str(), O_RDONLY | O_CLOEXEC);
    for (int i = 0; i < 3000 && flock(probe, LOCK_EX | LOCK_NB) == 0; ++i) {
        flock(probe, LOCK_UN);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    close(probe);
    std::filesystem::remove(current);
    ASSERT_EQ(symlink("r2", current.c_str()), 0);
    const std::string line = Key + "\n";
    ASSERT_EQ(write(writer, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    const Outcome r = Await(run);
    close(writer);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Slurp(first), TextsOf(NewKey, {"one"}));
    EXPECT_EQ(Slurp(second), TextsOf(Key, {"two"}));
}

// What is checked is what is written: the output is opened once, before
// the key is read, and written through that descriptor. A FIFO swapped for
// a link to another file while the tool waits for its key leaves that file
// as it was.
TEST_F(ToolTest, TheOutputIsTheFileOpenedAtTheStart)
{
    const std::string out = m_dir + "/out", keyFifo = m_dir + "/key", victim = File("victim", "victim\n");
    const std::string passwords = File("passwords", "pw\n");
    ASSERT_EQ(mkfifo(out.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(keyFifo.c_str(), 0600), 0);
    const int reader = open(out.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int writer = open(keyFifo.c_str(), O_RDWR | O_CLOEXEC);  // the key comes when the test says
    ASSERT_GE(reader, 0);
    Started run = Launch({"encrypt", "--key-file", keyFifo, "-o", out, passwords}, {});
    // Until the run holds the output for writing (under an emulator too;
    // the test's own reader, which the child has until it executes, is no
    // writer).
    const auto holds = [&] {
        const std::string process = "/proc/" + std::to_string(run.process.id);
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(process + "/fd", ignored)) {
            if (std::filesystem::read_symlink(entry.path(), ignored).string() != out)
                continue;
            const std::string info = Slurp(process + "/fdinfo/" + entry.path().filename().string());
            const size_t flags = info.find("flags:");
            if (flags != std::string::npos && (std::stoul(info.substr(flags + 6), nullptr, 8) & O_ACCMODE) == O_WRONLY)
                return true;
        }
        return false;
    };
    for (int i = 0; i < 3000 && !holds(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::filesystem::rename(out, m_dir + "/out.fifo");
    ASSERT_EQ(symlink(victim.c_str(), out.c_str()), 0);
    const std::string line = Key + "\n";
    ASSERT_EQ(write(writer, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    const Outcome r = Await(run);
    close(writer);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Slurp(victim), "victim\n");
    char got[256] = "";
    const ssize_t length = read(reader, got, sizeof got);
    close(reader);
    EXPECT_EQ(std::string(got, length > 0 ? static_cast<size_t>(length) : 0), TextsOf(Key, {"pw"}));
}

#if defined(ZELTCRYPT_RENAME_SHIM)
// All or nothing at the very last step: a swap that fails for the second of
// three files swaps the first one back, and a line that another writer
// appends meanwhile makes the run refuse rather than lose it.
TEST_F(ToolTest, InPlaceIsAllOrNothingAtTheLastStep)
{
    const std::string key = KeyFile("key", Key), newKey = KeyFile("new", NewKey);
    const std::vector<std::string> rekey = {"rekey", "--key-file", key, "--new-key-file", newKey, "--in-place"};
    std::vector<std::string> names, args = rekey;
    for (const char* name : {"a", "b", "c"}) {
        names.push_back(File(name, TextsOf(Key, {name})));
        args.push_back(names.back());
    }
    RunOptions failing;
    failing.preload = {ZELTCRYPT_RENAME_SHIM};
    failing.environment = {"ZELTCRYPT_RENAME_FAILS=b"};
    const Outcome r = Run(args, failing);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zeltcrypt: " + names[1] + ": Device or resource busy\nzeltcrypt: no file was replaced\n");
    for (const char* name : {"a", "b", "c"}) {
        EXPECT_EQ(Slurp(m_dir + "/" + name), TextsOf(Key, {name})) << name;
        EXPECT_TRUE(LeftBeside(m_dir, name).empty()) << name;
    }

    const std::string texts = File("texts", TextsOf(Key, {"one"}));
    RunOptions appending;
    appending.preload = {ZELTCRYPT_RENAME_SHIM};
    appending.environment = {"ZELTCRYPT_RENAME_APPENDS=" + texts};
    std::vector<std::string> one = rekey;
    one.push_back(texts);
    const Outcome changed = Run(one, appending);
    EXPECT_EQ(changed.status, 1);
    EXPECT_EQ(changed.err, "zeltcrypt: " + texts + ": the file changed while it was being converted; it was left "
                           "as it is now\n");
    EXPECT_EQ(Slurp(texts), TextsOf(Key, {"one"}) + "appended\n");
    EXPECT_TRUE(LeftBeside(m_dir, "texts").empty());

    // On a file system that cannot swap two files, the replaced file keeps
    // a second name until the run is over: the first file can still be
    // put back.
    RunOptions noExchange = failing;
    noExchange.environment.push_back("ZELTCRYPT_RENAME_NO_EXCHANGE=1");
    const Outcome plain = Run(args, noExchange);
    EXPECT_EQ(plain.status, 1);
    EXPECT_EQ(plain.err, "zeltcrypt: " + names[1] + ": Device or resource busy\nzeltcrypt: no file was replaced\n");
    for (const char* name : {"a", "b", "c"}) {
        EXPECT_EQ(Slurp(m_dir + "/" + name), TextsOf(Key, {name})) << name;
        EXPECT_TRUE(LeftBeside(m_dir, name).empty()) << name;
    }
    // And where the file system has no nameless temporary files either.
    noExchange.environment.push_back("ZELTCRYPT_NO_TMPFILE=1");
    const Outcome named = Run(args, noExchange);
    EXPECT_EQ(named.err, plain.err);
    for (const char* name : {"a", "b", "c"}) {
        EXPECT_EQ(Slurp(m_dir + "/" + name), TextsOf(Key, {name})) << name;
        EXPECT_TRUE(LeftBeside(m_dir, name).empty()) << name;
    }
    noExchange.environment = {"ZELTCRYPT_RENAME_NO_EXCHANGE=1"};
    const Outcome swapped = Run(args, noExchange);
    EXPECT_EQ(swapped.status, 0) << swapped.err;
    for (const char* name : {"a", "b", "c"}) {
        EXPECT_EQ(Slurp(m_dir + "/" + name), TextsOf(NewKey, {name})) << name;
        EXPECT_TRUE(LeftBeside(m_dir, name).empty()) << name;
    }
}

// The temporary file has no name until it is complete: a crash (SIGKILL at
// its sync) leaves no copy of the passwords beside the output, new or
// replaced.
TEST_F(ToolTest, ACrashLeavesNoTemporaryFile)
{
    const std::string key = KeyFile("key", Key), texts = File("texts", TextsOf(Key, {"secret"}));
    RunOptions crashing;
    crashing.preload = {ZELTCRYPT_RENAME_SHIM};
    crashing.environment = {"ZELTCRYPT_FSYNC_KILLS=1"};
    const std::string existing = File("existing", "old\n", 0600);
    for (const std::string& out : {m_dir + "/new", existing}) {
        const Outcome r = Run({"decrypt", "--key-file", key, "-o", out, texts}, crashing);
        EXPECT_EQ(r.status, -SIGKILL) << r.err;
        EXPECT_TRUE(LeftBeside(m_dir, std::filesystem::path(out).filename().string()).empty()) << out;
    }
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/new"));
    EXPECT_EQ(Slurp(existing), "old\n");
}

// A write that takes nothing and reports no error fails the run with a
// reason of its own, not with whatever error an earlier call left behind.
TEST_F(ToolTest, AWriteThatTakesNothingFailsWithAnIoError)
{
    RunOptions nothing;
    nothing.preload = {ZELTCRYPT_RENAME_SHIM};
    nothing.environment = {"ZELTCRYPT_WRITE_TAKES_NOTHING=1"};
    nothing.input = "pw\n";
    const std::string key = KeyFile("key", Key);
    const Outcome r = Run({"encrypt", "--key-file", key}, nothing);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zeltcrypt: standard output: Input/output error\n");
    const Outcome id = Run({"key-id", "--key-file", key}, nothing);
    EXPECT_EQ(id.status, 1);
    EXPECT_EQ(id.err, "zeltcrypt: standard output: Input/output error\n");
}
#endif

// A replaced file keeps who may read it to the last entry: its access list
// (the group's rights are not the mask's) and its extended attributes.
TEST_F(ToolTest, ReplacedFilesKeepTheirAccessListAndAttributes)
{
    const std::string key = KeyFile("key", Key), newKey = KeyFile("new", NewKey);
    const std::string texts = File("texts", TextsOf(Key, {"one"}), 0640);
    if (setxattr(texts.c_str(), "user.origin", "release 7", 9, 0) != 0)
        GTEST_SKIP() << "no extended attributes here";
#if ZELTCRYPT_HAVE_LIBACL
    const acl_t list = acl_from_text("u::rw-,u:65534:r--,g::---,m::r--,o::---");
    ASSERT_EQ(acl_set_file(texts.c_str(), ACL_TYPE_ACCESS, list), 0);
    acl_free(list);
#endif
    const auto accessOf = [](const std::string& path) {
#if ZELTCRYPT_HAVE_LIBACL
        const acl_t now = acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
        char* text = acl_to_any_text(now, nullptr, ',', TEXT_ABBREVIATE);
        const std::string shown = text;
        acl_free(text);
        acl_free(now);
        return shown;
#else
        return std::to_string(ModeOf(path));
#endif
    };
    const std::string access = accessOf(texts);
    const int mode = ModeOf(texts);
    const Outcome r = Run({"rekey", "--key-file", key, "--new-key-file", newKey, "--in-place", texts});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Slurp(texts), TextsOf(NewKey, {"one"}));
    EXPECT_EQ(accessOf(texts), access);
    EXPECT_EQ(ModeOf(texts), mode);
    char origin[32] = "";
    EXPECT_EQ(getxattr(texts.c_str(), "user.origin", origin, sizeof origin), 9);
    EXPECT_STREQ(origin, "release 7");
}

// In a folder that others may write and only owners may delete from (/tmp),
// even root follows no other user's link and writes into no other user's
// file, whatever the system's protected_symlinks and protected_regular say.
// Elsewhere a non-root caller is refused a file it may not write, or one
// that would become its own, as cp refuses.
TEST_F(ToolTest, FilesThatWouldTrapOrChangeHandsAreRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to hand the files to another user";
    const std::string key = KeyFile("key", Key), passwords = File("passwords", "pw\n");
    const std::string shared = m_dir + "/shared", mine = File("mine", "mine\n");
    std::filesystem::create_directory(shared);
    chmod(shared.c_str(), 01777);
    ASSERT_EQ(symlink(mine.c_str(), (shared + "/link").c_str()), 0);
    ASSERT_EQ(lchown((shared + "/link").c_str(), 65534, 65534), 0);
    const std::string theirs = File("shared/theirs", "theirs\n", 0666);
    ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
    for (const auto& [name, reason] :
         {std::pair<std::string, std::string>{shared + "/link", "a symbolic link of another user in a folder that "
                                                                "others may write; not followed"},
          {theirs, "another user's file in a folder that others may write; not written into"}}) {
        const Outcome r = Run({"encrypt", "--key-file", key, "-o", name, passwords});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "zeltcrypt: " + name + ": " + reason + "\n");
    }
    EXPECT_EQ(Slurp(mine), "mine\n");
    EXPECT_EQ(Slurp(theirs), "theirs\n");

    // Another user's file of any kind: a FIFO would hand the passwords, or
    // a fresh key, to whoever reads it (a reader is there, so that a
    // run that opens it does not wait); and every part of a path is held to
    // the rule, not the last alone: another user's link to a folder that
    // only root may enter leads to root's file.
    const std::string fifo = shared + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    ASSERT_EQ(chown(fifo.c_str(), 65534, 65534), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const std::string hidden = m_dir + "/private";
    std::filesystem::create_directory(hidden);
    chmod(hidden.c_str(), 0700);
    const std::string secret = File("private/secret", "root's\n", 0600);
    ASSERT_EQ(symlink(hidden.c_str(), (shared + "/into").c_str()), 0);
    ASSERT_EQ(lchown((shared + "/into").c_str(), 65534, 65534), 0);
    const std::string foreignFile = "another user's file in a folder that others may write; not written into";
    const std::string foreignLink = "a symbolic link of another user in a folder that others may write; not followed";
    const struct {
        std::vector<std::string> args;
        std::string name, reason;
    } kinds[] = {
        {{"encrypt", "--key-file", key, "-o", fifo, passwords}, fifo, foreignFile},
        {{"new-key", "-o", fifo}, fifo, foreignFile},
        {{"new-key", "--force", "-o", fifo}, fifo, foreignFile},
        {{"encrypt", "--key-file", key, "-o", shared + "/into/secret", passwords}, shared + "/into/secret", foreignLink},
    };
    for (const auto& kind : kinds) {
        const Outcome r = Run(kind.args);
        EXPECT_EQ(r.status, 1) << kind.name;
        EXPECT_EQ(r.err, "zeltcrypt: " + kind.name + ": " + kind.reason + "\n");
    }
    char got[64];
    EXPECT_LE(read(reader, got, sizeof got), 0);
    close(reader);
    EXPECT_EQ(Slurp(secret), "root's\n");

    // As a user: a read-only file of one's own, and root's file in a folder
    // the group may write.
    const std::string folder = m_dir + "/group";
    std::filesystem::create_directory(folder);
    chmod(folder.c_str(), 0777);
    const std::string readOnly = File("group/read-only", "old\n", 0444), rootOwned = File("group/root's", "old\n", 0666);
    for (const auto& path : {readOnly, key, passwords})
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    RunOptions nobody;
    nobody.limits.asNobody = true;
    for (const auto& [name, reason] :
         {std::pair<std::string, std::string>{readOnly, "Permission denied"},
          {rootOwned, "the file belongs to another user; replacing it would make it yours"}}) {
        const Outcome r = Run({"encrypt", "--key-file", key, "-o", name, passwords}, nobody);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "zeltcrypt: " + name + ": " + reason + "\n");
        EXPECT_EQ(Slurp(name), "old\n");
        EXPECT_EQ(LinkInfo(name).st_uid, name == readOnly ? 65534u : 0u);
    }
    // A group that is not the caller's stays where the folder gives it to
    // every new file.
    const std::string given = m_dir + "/given";
    std::filesystem::create_directory(given);
    ASSERT_EQ(chown(given.c_str(), 0, 12345), 0);
    chmod(given.c_str(), 02777);
    const std::string grouped = File("given/texts", "old\n");
    ASSERT_EQ(chown(grouped.c_str(), 65534, 12345), 0);
    const Outcome kept = Run({"encrypt", "--key-file", key, "-o", grouped, passwords}, nobody);
    EXPECT_EQ(kept.status, 0) << kept.err;
    EXPECT_EQ(LinkInfo(grouped).st_gid, 12345u);
    EXPECT_EQ(Slurp(grouped), TextsOf(Key, {"pw"}));
}

// A key file that another user owns may hold a key text of theirs
// tomorrow: said, even when only its owner may read it.
TEST_F(ToolTest, KeyFilesOfAnotherUserAreWarnedAbout)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to hand the file to another user";
    const std::string key = KeyFile("key", Key + "\n");
    ASSERT_EQ(chown(key.c_str(), 65534, 65534), 0);
    const Outcome r = Run({"encrypt", "--key-file", key}, "pw\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "zeltcrypt: warning: the key file " + key + " belongs to another user, who can change the key "
                     "text in it\n");
    EXPECT_EQ(r.out, TextsOf(Key, {"pw"}));
}

#if ZELTCRYPT_HAVE_LIBACL
// A folder's default access list is for new files, not for a file that is
// replaced: a file without an access list comes out without one, and a new
// file of passwords is its owner's alone from its creation.
TEST_F(ToolTest, ReplacedFilesGainNothingFromTheirFolder)
{
    const std::string texts = File("texts", TextsOf(Key, {"one"}), 0640);
    const acl_t inherited = acl_from_text("u::rwx,u:65534:rw-,g::r-x,m::rwx,o::---");
    if (acl_set_file(m_dir.c_str(), ACL_TYPE_DEFAULT, inherited) != 0)
        GTEST_SKIP() << "no access lists here";
    acl_free(inherited);
    const auto extended = [](const std::string& path) {
        const acl_t list = acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
        const bool more = list && acl_equiv_mode(list, nullptr) != 0;
        acl_free(list);
        return more;
    };
    ASSERT_FALSE(extended(texts));
    const std::string key = KeyFile("key", Key), newKey = KeyFile("new", NewKey);
    const Outcome r = Run({"rekey", "--key-file", key, "--new-key-file", newKey, "--in-place", texts});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(extended(texts));
    EXPECT_EQ(ModeOf(texts), 0640);
    const std::string passwords = m_dir + "/passwords";
    EXPECT_EQ(Run({"decrypt", "--key-file", key, "-o", passwords, texts}).status, 1);  // under the old key: refused
    EXPECT_EQ(Run({"decrypt", "--key-file", newKey, "-o", passwords, texts}).status, 0);
    EXPECT_FALSE(extended(passwords));
    EXPECT_EQ(ModeOf(passwords), 0600);
}
#endif

// Names of descriptors are the files they reach: the key file on the pipe
// of the passwords, an output that is an input through a redirection, an
// input that is standard error, a descriptor rewritten in place.
TEST_F(ToolTest, DescriptorNamesAreTheFilesTheyReach)
{
    const std::string key = KeyFile("key", Key), texts = File("texts", TextsOf(Key, {"one"}));
    const std::string pipe = m_dir + "/pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // Held open by the test, with the key and a password in it, so that the
    // run never waits for a writer and no writer meets a closed pipe.
    const int writer = open(pipe.c_str(), O_RDWR | O_CLOEXEC);
    const std::string lines = Key + "\npw\n";
    ASSERT_EQ(write(writer, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    RunOptions piped;
    piped.stdinPath = pipe;
    const Outcome samePipe = Run({"encrypt", "--key-file", "/dev/stdin"}, piped);
    close(writer);
    EXPECT_EQ(samePipe.status, 2);
    EXPECT_EQ(samePipe.err, "zeltcrypt: the key file /dev/stdin is also an input (standard input); give them apart\n");

    RunOptions appended;
    appended.stdoutPath = texts;
    appended.appendStdout = true;
    const Outcome intoInput = Run({"decrypt", "--key-file", key, "-o", "/dev/stdout", texts}, appended);
    EXPECT_EQ(intoInput.status, 2);
    EXPECT_EQ(intoInput.err, "zeltcrypt: the output /dev/stdout is also the input " + texts + "\n");
    EXPECT_EQ(Slurp(texts), TextsOf(Key, {"one"}));

    const Outcome errors = Run({"decrypt", "--key-file", key, "/dev/stderr"});
    EXPECT_EQ(errors.status, 2);
    EXPECT_EQ(errors.err, "zeltcrypt: the input /dev/stderr is also standard error, where messages go\n");

    RunOptions fromTexts;
    fromTexts.stdinPath = texts;
    const Outcome descriptor = Run({"rekey", "--key-file", key, "--new-key-file", KeyFile("new", NewKey),
                                    "--in-place", "/dev/stdin"},
                                   fromTexts);
    EXPECT_EQ(descriptor.status, 2);
    EXPECT_EQ(descriptor.err, "zeltcrypt: --in-place rewrites regular files by their names; /dev/stdin is not one\n");
    EXPECT_EQ(Slurp(texts), TextsOf(Key, {"one"}));
}

// rekey --in-place writes every temporary file before it renames any: a
// second file in a folder that cannot be written leaves the first as it was.
TEST_F(ToolTest, InPlaceChangesNothingUnlessEveryFileCanBeWritten)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to hand the files to another user";
    const std::string writable = m_dir + "/rw", readOnly = m_dir + "/ro";
    std::filesystem::create_directory(writable);
    std::filesystem::create_directory(readOnly);
    const std::string key = KeyFile("key", Key), newKey = KeyFile("new", NewKey);
    const std::string a = File("rw/a", TextsOf(Key, {"one"})), b = File("ro/b", TextsOf(Key, {"two"}));
    for (const auto& path : {writable, readOnly, key, newKey, a, b})
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    chmod(readOnly.c_str(), 0555);
    RunOptions nobody;
    nobody.limits.asNobody = true;
    const Outcome r = Run({"rekey", "--key-file", key, "--new-key-file", newKey, "--in-place", a, b}, nobody);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zeltcrypt: " + b + ": its folder " + readOnly + " refuses a new file beside it (Permission "
                     "denied)\n");
    EXPECT_EQ(Slurp(a), TextsOf(Key, {"one"}));
    EXPECT_TRUE(LeftBeside(writable, "a").empty());

    // A folder one may write but not read cannot be synced: the new name
    // is not known to be on the disk, and the run says so and fails.
    const std::string blind = m_dir + "/blind";
    std::filesystem::create_directory(blind);
    ASSERT_EQ(chown(blind.c_str(), 65534, 65534), 0);
    chmod(blind.c_str(), 0333);
    RunOptions password = nobody;
    password.input = "pw\n";
    const Outcome unsynced = Run({"encrypt", "--key-file", key, "-o", blind + "/texts"}, password);
    EXPECT_EQ(unsynced.status, 1);
    EXPECT_EQ(unsynced.err, "zeltcrypt: " + blind + "/texts: it was replaced, but its folder could not be synced "
                            "(Permission denied); a crash may still lose the change\n");
    chmod(blind.c_str(), 0755);
    EXPECT_EQ(Slurp(blind + "/texts"), TextsOf(Key, {"pw"}));
}

// A run ended by an ending signal at any point leaves no temporary file, and every
// file whole, as it was or converted. rekey --in-place of many files spends
// most of its time with temporary files written and synced, waiting to be
// renamed.
TEST_F(ToolTest, SignalsLeaveNoTemporaryFile)
{
#if ZELTCRYPT_THREAD_SANITIZED
    GTEST_SKIP() << "ThreadSanitizer defers signals";
#endif
    const std::string key = KeyFile("key", Key), newKey = KeyFile("new", NewKey);
    const std::string before = TextsOf(Key, {"one", "two"}), after = TextsOf(NewKey, {"one", "two"});
    std::vector<std::string> args = {"rekey", "--key-file", key, "--new-key-file", newKey, "--in-place"};
    const size_t files = 100;
    const auto fill = [&] {
        for (size_t i = 0; i < files; ++i)
            File("f" + std::to_string(i), before);
    };
    for (size_t i = 0; i < files; ++i)
        args.push_back(m_dir + "/f" + std::to_string(i));
    fill();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Run(args, "").status, 0);
    const auto whole = std::chrono::steady_clock::now() - start;
    // SIGTERM at every sixteenth of the run; the other ending signals at
    // every fourth.
    std::vector<std::pair<int, int>> sent;
    for (int step = 0; step < 16; ++step)
        sent.emplace_back(SIGTERM, step);
    for (int signal : {SIGPIPE, SIGUSR1, SIGALRM, SIGXCPU})
        for (int step = 2; step < 16; step += 4)
            sent.emplace_back(signal, step);
    for (const auto& [signal, step] : sent) {
        fill();
        Started run = Launch(args, {});
        std::this_thread::sleep_for(whole * (step + 1) / 17);
        kill(static_cast<pid_t>(run.process.id), signal);
        const Outcome r = Await(run);
        EXPECT_TRUE(r.status == 0 || r.status == -signal) << r.status << r.err;
        for (size_t i = 0; i < files; ++i) {
            const std::string name = "f" + std::to_string(i), content = Slurp(m_dir + "/" + name);
            EXPECT_TRUE(LeftBeside(m_dir, name).empty()) << "signal " << signal << " at step " << step << ", " << name;
            EXPECT_TRUE(content == before || content == after) << "signal " << signal << " at step " << step << ", " << name;
        }
    }
}

// A line longer than any password or text is refused as it streams past:
// memory does not grow with it.
TEST_F(ToolTest, LongLinesAreRefusedInBoundedMemory)
{
#if ZELTCRYPT_SANITIZED
    GTEST_SKIP() << "sanitizer builds measure the sanitizer's memory";
#endif
    const std::string key = KeyFile("key", Key), fifo = m_dir + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    // The writer is a process, not a thread, so that the tool is not forked
    // beside a thread (which an emulator may hang in). Once the tool is
    // gone it can only fail to write, or wait for a reader that will never
    // come; so it is ended then.
    const std::string chunk(1 << 20, 'a');
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        const int fd = open(fifo.c_str(), O_WRONLY);
        for (int i = 0; i < 64 && write(fd, chunk.data(), chunk.size()) == static_cast<ssize_t>(chunk.size()); ++i) {
        }
        _exit(0);
    }
    RunOptions piped;
    piped.stdinPath = fifo;
    const Outcome r = Run({"encrypt", "--key-file", key}, piped);
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    std::signal(SIGPIPE, previous);
    const Outcome small = Run({"encrypt", "--key-file", key}, "pw\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "-:1: password is longer than 24 bytes\nzeltcrypt: 1 line(s) failed; nothing was written\n");
    EXPECT_LT(r.maxResidentKb - small.maxResidentKb, 16 * 1024) << "64 MiB line";
}

#if defined(ZELTCRYPT_FREED_SHIM)
// Every block the tool gives back has been wiped of the passwords and the
// key text it held: growing buffers and lines included. The same search
// finds an ordinary string (an input's name) in freed blocks, so it looks.
TEST_F(ToolTest, FreedMemoryHoldsNoSecret)
{
    const std::string key = KeyFile("key", Key);
    std::vector<std::string> passwords;
    for (int i = 0; i < 3000; ++i)
        passwords.push_back("freed-marker-pw-" + std::to_string(10000 + i));
    const std::string texts = File("texts-named-to-be-found-in-freed-blocks", TextsOf(Key, passwords));
    const std::string report = m_dir + "/report";
    const auto freedHolding = [&](const std::vector<std::string>& args, const std::string& marker) {
        RunOptions shim;
        shim.preload = {ZELTCRYPT_FREED_SHIM};
        shim.environment = {"ZELTCRYPT_MARKER=" + marker, "ZELTCRYPT_MARKER_REPORT=" + report};
        const Outcome r = Run(args, shim);
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string count = Slurp(report);
        std::filesystem::remove(report);
        return count.empty() ? -1 : std::stol(count);
    };
    const std::vector<std::string> decrypt = {"decrypt", "--key-file", key, "-o", m_dir + "/out", texts};
    EXPECT_EQ(freedHolding(decrypt, "freed-marker-pw-"), 0);
    EXPECT_EQ(freedHolding(decrypt, Key), 0);
    EXPECT_EQ(freedHolding({"rekey", "--key-file", key, "--new-key-file", KeyFile("new", NewKey), texts},
                           "freed-marker-pw-"),
              0);
    EXPECT_GT(freedHolding(decrypt, "texts-named-to-be-found-in-freed-blocks"), 0);
}
#endif

// Help and the version report a failed write.
TEST_F(ToolTest, HelpReportsWriteErrors)
{
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"--version"}, {"help"}}) {
        RunOptions full;
        full.stdoutPath = "/dev/full";
        const Outcome r = Run(args, full);
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_EQ(r.err, "zeltcrypt: standard output: No space left on device\n");
    }
}

// --version names the library that the tool runs with, which may be a
// newer file than the tool's, from that file: its real name's version, and
// none for a file whose name gives none.
TEST_F(ToolTest, VersionNamesTheLoadedLibrary)
{
    namespace fs = std::filesystem;
    const std::string folder = m_dir + "/lib";
    fs::create_directory(folder);
    fs::copy_file(ZELTCRYPT_LIBRARY, folder + "/libzeltcrypt.so.9.8.7");
    fs::create_symlink("libzeltcrypt.so.9.8.7", folder + "/libzeltcrypt.so.1");
    RunOptions newer;
    newer.environment = {"LD_LIBRARY_PATH=" + folder};
    EXPECT_EQ(Run({"--version"}, newer).out, "zeltcrypt " ZELTCRYPT_VERSION_STRING " (library 9.8.7)\n");
    fs::remove(folder + "/libzeltcrypt.so.1");
    fs::copy_file(ZELTCRYPT_LIBRARY, folder + "/libzeltcrypt.so.1");
    EXPECT_EQ(Run({"--version"}, newer).out, "zeltcrypt " ZELTCRYPT_VERSION_STRING " (library of unknown version)\n");
}

// A device that is full, a file size limit hit midway: the run fails and
// leaves no partial file.
TEST_F(ToolTest, WriteErrorsAreFailures)
{
    RunOptions full;
    full.input = "pw\n";
    full.stdoutPath = "/dev/full";
    const Outcome r = Run({"encrypt", "--key-file", KeyFile("key", Key)}, full);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zeltcrypt: standard output: No space left on device\n");
    RunOptions limited;
    limited.input = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n";  // 130 bytes of texts
    limited.limits.fileSizeLimit = 100;                     // the message still fits
    const Outcome big = Run({"encrypt", "--key-file", KeyFile("key", Key), "-o", m_dir + "/big"}, limited);
    EXPECT_EQ(big.status, 1);
    EXPECT_EQ(big.err, "zeltcrypt: " + m_dir + "/big: File too large\n");
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/big"));
}

// check goes on past an input it cannot read, but not past its own report:
// once standard output fails, the run ends with that one reason, and the
// inputs after it are not read.
TEST_F(ToolTest, CheckEndsWhenItsReportCannotBeWritten)
{
    const std::string key = KeyFile("key", Key);
    // More report than the tool holds before it writes, for each input.
    const std::string texts = TextsOf(Key, std::vector<std::string>(40000, "pw"));
    const std::string one = File("one", texts), two = File("two", texts);
    RunOptions full;
    full.stdoutPath = "/dev/full";
    const Outcome r = Run({"check", "--key-file", key, one, two, m_dir + "/missing"}, full);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zeltcrypt: standard output: No space left on device\n");
}

// Inputs that are no file to read: a folder as standard input, a file that
// modes forbid (modes bind root only through another user).
TEST_F(ToolTest, ReadErrorsOfStandardInputAndModes)
{
    const std::string key = KeyFile("key", Key);
    RunOptions folder;
    folder.stdinPath = m_dir;
    const Outcome r = Run({"encrypt", "--key-file", key}, folder);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zeltcrypt: standard input: Is a directory\n");
    const std::string unreadable = File("unreadable", "pw\n", 0000);
    RunOptions nobody;
    nobody.limits.asNobody = true;
    chmod(key.c_str(), 0644);
    const Outcome denied = Run({"encrypt", "--key-file", key, unreadable}, nobody);
    EXPECT_EQ(denied.status, 1);
    EXPECT_NE(denied.err.find("zeltcrypt: " + unreadable + ": Permission denied\n"), std::string::npos)
        << denied.err;
}

TEST_F(ToolTest, RekeyInPlaceKeepsModes)
{
    const std::string key = KeyFile("key", Key), newKey = KeyFile("new", NewKey);
    const std::string a = File("a", EncryptedText(Key, "one") + "\n", 0640);
    const std::string b = File("b", EncryptedText(Key, "two") + "\n", 0604);
    const Outcome r = Run({"rekey", "--key-file", key, "--new-key-file", newKey, "--in-place", a, b});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Slurp(a), EncryptedText(NewKey, "one") + "\n");
    EXPECT_EQ(ModeOf(a), 0640);
    EXPECT_EQ(ModeOf(b), 0604);
}

// Memory does not grow with the file, whatever the command and the
// output: pieces of lines are in hand, an output file takes the results as
// they are made, check's report goes out as it is made, and what waits
// for standard output beyond a few megabytes waits on disk.
TEST_F(ToolTest, LargeBatchesTakeMemoryInProportion)
{
#if ZELTCRYPT_SANITIZED
    GTEST_SKIP() << "sanitizer builds measure the sanitizer's memory";
#endif
    if (!std::string(ZELTCRYPT_EMULATOR).empty())
        GTEST_SKIP() << "an emulator gives each of the tool's threads memory of its own";
    const std::string key = KeyFile("key", Key), newKey = KeyFile("new", NewKey);
    std::string passwords, texts;
    for (size_t i = 0; passwords.size() < (24u << 20); ++i) {
        const std::string password = "password " + std::to_string(i);
        passwords += password + "\n";
        texts += EncryptedText(Key, password) + "\n";
    }
    const std::string passwordFile = File("passwords", passwords), textFile = File("texts", texts);
    const Outcome small = Run({"encrypt", "--key-file", key, "-o", m_dir + "/small.out"}, "pw\n");
    ASSERT_EQ(small.status, 0) << small.err;
    RunOptions toFile;
    toFile.stdoutPath = m_dir + "/stdout";
    const struct Case {
        std::vector<std::string> args;
        const char* output;
    } cases[] = {
        {{"encrypt", "--key-file", key, "-o", m_dir + "/out", passwordFile}, "-o"},
        {{"encrypt", "--key-file", key, passwordFile}, "standard output"},
        {{"decrypt", "--key-file", key, "-o", m_dir + "/out", textFile}, "-o"},
        {{"decrypt", "--key-file", key, textFile}, "standard output"},
        {{"rekey", "--key-file", key, "--new-key-file", newKey, "-o", m_dir + "/out", textFile}, "-o"},
        {{"rekey", "--key-file", key, "--new-key-file", newKey, textFile}, "standard output"},
        {{"check", "--key-file", key, textFile}, "standard output"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(m_dir + "/out");
        const Outcome large = Run(c.args, toFile);
        ASSERT_EQ(large.status, 0) << c.args[0] << " " << large.err;
        EXPECT_LT(large.maxResidentKb - small.maxResidentKb, 16 * 1024)
            << c.args[0] << " to " << c.output << ", input " << (c.args[0] == "encrypt" ? passwords : texts).size() / 1024
            << " KiB";
    }
    EXPECT_TRUE(Slurp(m_dir + "/stdout").rfind(textFile + ":1: ok\n" + textFile + ":2: ok\n", 0) == 0);
}

// A link loop is called one, not only in the system's words.
TEST_F(ToolTest, ALinkLoopIsCalledOne)
{
    const std::string loop = m_dir + "/loop";
    ASSERT_EQ(symlink("loop", loop.c_str()), 0);
    const Outcome r = Run({"encrypt", "--key-file", KeyFile("key", Key), loop});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zeltcrypt: " + loop + ": too many levels of symbolic links (a link loop?)\n");
}
