/*
 * Gives each test a folder of its own, writes input files there, runs the tool on them and
 * collects its status, output and errors. Launch puts standard input in a file, picks files for
 * the other streams and starts the process. Await waits for it, reads the captured files back and
 * deletes them, and Run is the two in turn. Whatever else a test leaves in its folder goes when
 * TearDown removes the folder.
 */
#include "ToolHarness.h"

#include "Support.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#if defined(_WIN32)
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#endif

namespace tool_harness {
namespace {

#if defined(_WIN32)
// Only the owner, the system and the administrators; or Everyone reading too.
const char* const OwnerOnly = "D:P(A;;FA;;;OW)(A;;FA;;;SY)(A;;FA;;;BA)";
const char* const EveryoneReads = "D:P(A;;FA;;;OW)(A;;FA;;;SY)(A;;FA;;;BA)(A;;FR;;;WD)";

void SetAccess(const std::string& path, const char* sddl)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // ASSERT_TRUE returns from this function only: the test is marked failed, but its body goes on
    // with the file's access unchanged.
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &descriptor, nullptr));
    EXPECT_TRUE(SetFileSecurityW(std::filesystem::u8path(path).c_str(), DACL_SECURITY_INFORMATION, descriptor)) << path;
    LocalFree(descriptor);
}
#endif

// Standard error is a text stream on Windows, its lines ended with CRLF.
std::string AsLines(std::string text)
{
#if defined(_WIN32)
    // After the erase, at stands on the "\n", so the search goes on from there and each line end
    // loses exactly one "\r".
    for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;)
        text.erase(at, 1);
#endif
    return text;
}

}  // namespace

std::string Native(const std::string& lines)
{
    std::string native;
    for (char c : lines)
        native += c == '\n' ? NewLine : std::string(1, c);
    return native;
}

std::vector<std::string> ToolCommand(std::vector<std::string> args)
{
    std::vector<std::string> command;
    // Splitting on white space lets the emulator setting carry arguments of its own; a setting
    // without words adds nothing, and the tool comes first.
    std::istringstream emulator(ZELTCRYPT_EMULATOR);
    for (std::string word; emulator >> word;)
        command.push_back(word);
    command.push_back(ZELTCRYPT_TOOL);
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

void ToolTest::SetUp()
{
    std::random_device seed;
    const auto temporary = std::filesystem::temp_directory_path();
    // create_directory returns false for a folder that already exists, so a name in use leads to
    // another try with a new number and is never shared.
    for (int attempt = 0; m_dir.empty() && attempt < 100; ++attempt) {
        const auto folder = temporary / ("zeltcrypt-tool-" + std::to_string(seed()));
        if (std::filesystem::create_directory(folder))
            m_dir = folder.string();
    }
    ASSERT_FALSE(m_dir.empty());
    std::filesystem::permissions(m_dir, std::filesystem::perms(0755));  // a dropped user still reaches the files
}

void ToolTest::TearDown()
{
    // GoogleTest calls this even when SetUp failed; m_dir is then empty and nothing is removed.
    // Symbolic links in the folder are deleted themselves, not what they point to.
    std::filesystem::remove_all(m_dir);
}

std::string ToolTest::File(const std::string& name, const std::string& content, int mode)
{
    const std::string path = m_dir + "/" + name;
    // The stream is a temporary, closed at the end of this statement, so the content is on file
    // before the access is set and before a run reads it. Folders within name must exist already.
    std::ofstream(std::filesystem::u8path(path), std::ios::binary | std::ios::trunc) << content;
#if defined(_WIN32)
    // Only the read bits of group and others count here: 0644 & 044 is 044, so Everyone reads;
    // 0600 & 044 is 0, so the owner's list applies.
    SetAccess(path, mode & 044 ? EveryoneReads : OwnerOnly);
#else
    // Set explicitly, because the umask limits the mode of a new file and an existing file keeps
    // its old one.
    chmod(path.c_str(), static_cast<mode_t>(mode));
#endif
    return path;
}

std::string ToolTest::KeyFile(const std::string& name, const std::string& content)
{
    return File(name, content, 0600);
}

std::string ToolTest::Slurp(const std::string& path)
{
    // Binary, so that line ends are compared as they were written. A file that cannot be opened
    // reads as empty.
    std::ifstream file(std::filesystem::u8path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

bool ToolTest::OthersMayRead(const std::string& path)
{
#if defined(_WIN32)
    // Read as the access list's text: an entry for anyone but the owner
    // (OW or the owner's own SID), SYSTEM (SY) and Administrators (BA).
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    PSID owner = nullptr;
    PACL dacl = nullptr;
    if (GetNamedSecurityInfoW(std::filesystem::u8path(path).c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                              &owner, nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return true;
    char* text = nullptr;
    char* ownerText = nullptr;
    ConvertSecurityDescriptorToStringSecurityDescriptorA(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                         &text, nullptr);
    ConvertSidToStringSidA(owner, &ownerText);
    // owner and dacl point into descriptor, so the owner's text is copied before the memory is
    // freed. "?" stands in for an unknown owner and equals no trustee.
    const std::string sddl = text ? text : "", ownerSid = ownerText ? ownerText : "?";
    LocalFree(text);
    LocalFree(ownerText);
    LocalFree(descriptor);
    // A file without an access list is open to everyone.
    if (!dacl)
        return true;
    for (size_t at = 0; (at = sddl.find(";;;", at)) != std::string::npos; at += 3) {
        // The trustee is what stands between ";;;" and ")". In "(A;;FA;;;SY)" at is 6 and ")" is
        // at 11, so two characters from 9 are taken: "SY". The entry's rights are not looked at.
        const std::string trustee = sddl.substr(at + 3, sddl.find(')', at) - at - 3);
        if (trustee != "OW" && trustee != "SY" && trustee != "BA" && trustee != ownerSid)
            return true;
    }
    return false;
#else
    struct stat info {};
    // A file that cannot be examined counts as readable, so a missing file fails a test that
    // expects privacy. Any bit for group or others counts, not only reading: 0640 & 077 is 040, so
    // true.
    return stat(path.c_str(), &info) != 0 || (info.st_mode & 077) != 0;
#endif
}

Outcome ToolTest::Run(std::vector<std::string> args, const std::string& input,
                      std::vector<std::string> environment)
{
    RunOptions options;
    options.input = input;
    options.environment = std::move(environment);
    return Run(std::move(args), options);
}

Outcome ToolTest::Run(std::vector<std::string> args, const RunOptions& options)
{
    Started run = Launch(std::move(args), options);
    return Await(run);
}

Started ToolTest::Launch(std::vector<std::string> args, const RunOptions& options)
{
    // Counted over the whole test process, so that runs started side by side in one folder get
    // separate stream files.
    static int launches = 0;
    const std::string tag = std::to_string(++launches);
    ProcessStreams streams;
    streams.in = options.stdinPath.empty() ? File(".stdin" + tag, options.input) : options.stdinPath;
    const bool capture = options.stdoutPath.empty();
    streams.out = capture ? m_dir + "/.stdout" + tag : options.stdoutPath;
    streams.appendOut = options.appendStdout;
    streams.closed = options.closed;
    streams.err = m_dir + "/.stderr" + tag;
    std::vector<std::string> environment = options.environment;
    if (!options.preload.empty()) {
        std::string list;
        for (const auto& library : options.preload)
            list += (list.empty() ? "" : ":") + library;
        environment.push_back("LD_PRELOAD=" + list);
    }
    const Process process = StartProcess(ToolCommand(std::move(args)), environment, streams, options.limits);
    return {process, streams.out, streams.err, capture};
}

Outcome ToolTest::Await(Started& run)
{
    // The files are read only once the process has ended, when its output is complete. They are
    // then removed, so a run is awaited once. Output sent to the test's own stdoutPath is neither
    // read nor removed.
    const Ended ended = WaitProcess(run.process);
    Outcome outcome{ended.status, run.capture ? Slurp(run.out) : "", AsLines(Slurp(run.err)), ended.maxResidentKb};
    if (run.capture)
        std::filesystem::remove(run.out);
    std::filesystem::remove(run.err);
    return outcome;
}

std::string TextsOf(const std::string& key, const std::vector<std::string>& passwords)
{
    std::string texts;
    for (const auto& password : passwords)
        texts += testing_support::EncryptedText(key, password) + "\n";
    return texts;
}

}  // namespace tool_harness
