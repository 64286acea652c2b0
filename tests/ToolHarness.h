// Runs the built zeltcrypt tool as a user would: in a folder of its own,
// with chosen standard input, output and environment, and with no
// controlling terminal unless a pseudo-terminal is asked for.
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

#include <string>
#include <vector>

namespace tool_harness {

// The key texts that the tool's tests convert under.
inline const std::string Key = "a key text of 24 chars!!";
inline const std::string NewKey = "another key text, 24 ch.";

struct Outcome {
    int status;  // exit status, or -signal
    std::string out, err;
    long maxResidentKb;
};

struct RunOptions {
    std::string input;                     // standard input's bytes
    std::vector<std::string> environment;  // the whole environment
    std::string stdinPath;                 // instead of input, when given
    std::string stdoutPath;                // instead of a capture, when given
    bool appendStdout = false;             // stdoutPath opened to append, as >> does
    bool asNobody = false;                 // drop root, so that modes bite
    long fileSizeLimit = -1;               // RLIMIT_FSIZE in bytes, when set
    std::vector<std::string> preload;      // LD_PRELOAD for the tool alone
};

// A run started and not yet waited for.
struct Started {
    pid_t pid;
    std::string out, err;  // where its output goes
    bool capture;
};

class ToolTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A file in the test's folder; a key file is readable by its owner only.
    std::string File(const std::string& name, const std::string& content, int mode = 0644);
    std::string KeyFile(const std::string& name, const std::string& content);
    static std::string Slurp(const std::string& path);
    static int ModeOf(const std::string& path);

    Outcome Run(std::vector<std::string> args, const std::string& input = "",
                std::vector<std::string> environment = {});
    Outcome Run(std::vector<std::string> args, const RunOptions& options);
    // The same in two steps, for runs side by side and signals sent midway.
    Started Launch(std::vector<std::string> args, const RunOptions& options);
    Outcome Await(const Started& run);

    std::string m_dir;
};

// The tool on a pseudo-terminal, driven by what appears on it.
class Terminal {
public:
    // Starts the tool with args; its standard input is stdinPath when
    // given, else the terminal.
    Terminal(std::vector<std::string> args, const std::string& stdoutPath,
             const std::string& stdinPath = "");
    ~Terminal();
    bool WaitFor(const std::string& text);  // false after 20 s without it
    void Type(const std::string& text);
    bool Echoes() const;                    // the terminal's echo setting
    void Signal(int signal);
    int Wait();                             // exit status, or -signal
    pid_t Job() const;  // the tool's process, in the terminal's foreground
    const std::string& Screen() const { return m_screen; }

private:
    int m_master = -1;
    pid_t m_child = -1;
    std::string m_screen;
};

// The library's text for a password, the answer the tool must give.
std::string LibraryText(const std::string& key, const std::string& password);

}  // namespace tool_harness
