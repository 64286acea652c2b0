// Runs the built zeltcrypt tool as a user would: in a folder of its own,
// with chosen standard input, output and environment, and with no terminal
// (on Windows, no console) to prompt on. The same on both platforms.
#pragma once

#include "ToolProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tool_harness {

// The key texts that the tool's tests convert under.
inline const std::string Key = "sixteen-byte key";
inline const std::string NewKey = "another 16B key!";

// The line end of new output: what text files use on the platform.
#if defined(_WIN32)
inline const std::string NewLine = "\r\n";
#else
inline const std::string NewLine = "\n";
#endif
// lines, each ended with "\n", as new output on the platform ends them.
std::string Native(const std::string& lines);

struct Outcome {
    int status;  // exit status, or -signal
    std::string out;
    std::string err;  // its lines ended with "\n" on both platforms
    long maxResidentKb;
};

struct RunOptions {
    std::string input;                     // standard input's bytes
    std::vector<std::string> environment;  // the whole environment
    std::string stdinPath;                 // instead of input, when given
    std::string stdoutPath;                // instead of a capture, when given
    bool appendStdout = false;             // stdoutPath opened to append, as >> does
    PosixLimits limits;                    // another user, a file size limit
    std::vector<std::string> preload;      // LD_PRELOAD for the tool alone
    std::vector<int> closed;               // standard descriptors closed, as a daemon may start it
};

// A run started and not yet waited for.
struct Started {
    Process process;
    std::string out, err;  // where its output goes
    bool capture;
};

class ToolTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A file in the test's folder. mode says who may read it: others too
    // (the default), or its owner only (0600, as a key file is); on Windows
    // through its access list (Everyone, or only the owner).
    std::string File(const std::string& name, const std::string& content, int mode = 0644);
    std::string KeyFile(const std::string& name, const std::string& content);
    static std::string Slurp(const std::string& path);
    // Whether anyone but the owner (and, on Windows, the system and the
    // administrators) may read path.
    static bool OthersMayRead(const std::string& path);

    Outcome Run(std::vector<std::string> args, const std::string& input = "",
                std::vector<std::string> environment = {});
    Outcome Run(std::vector<std::string> args, const RunOptions& options);
    // The same in two steps, for runs side by side and signals sent midway.
    Started Launch(std::vector<std::string> args, const RunOptions& options);
    Outcome Await(Started& run);

    std::string m_dir;
};

// The built executable with args, behind the emulator when the build is for
// another machine.
std::vector<std::string> ToolCommand(std::vector<std::string> args);

// The library's texts of passwords, a line each: the answer the tool must
// give.
std::string TextsOf(const std::string& key, const std::vector<std::string>& passwords);

}  // namespace tool_harness
