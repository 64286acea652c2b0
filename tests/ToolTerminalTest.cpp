// The tool on a terminal, through a pseudo-terminal: secrets are asked for
// without echo, and the terminal comes back as it was however the tool ends.
#include "Support.h"
#include "TerminalHarness.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <fstream>
#include <regex>

using namespace testing_support;
using namespace tool_harness;

TEST_F(ToolTest, AsksForKeyAndPasswordTwiceWithoutEcho)
{
    const std::string out = m_dir + "/out";
    Terminal tty({"encrypt"}, out);
    ASSERT_TRUE(tty.WaitFor("Key text: "));
    EXPECT_FALSE(tty.Echoes());
    tty.Type("typed key text 16\n");
    ASSERT_TRUE(tty.WaitFor("Repeat the key text: "));
    tty.Type("typed key text 16\n");
    ASSERT_TRUE(tty.WaitFor("Password: "));
    EXPECT_FALSE(tty.Echoes());
    if (std::string(ZELTCRYPT_EMULATOR).empty()) {
        // Holding a key text, the tool would leave no core dump.
        std::ifstream limits("/proc/" + std::to_string(tty.Job()) + "/limits");
        const std::string text(std::istreambuf_iterator<char>(limits), {});
        EXPECT_TRUE(std::regex_search(text, std::regex("Max core file size +0 +0 "))) << text;
    }
    tty.Type("tty password\n");
    ASSERT_TRUE(tty.WaitFor("Repeat the password: "));
    tty.Type("tty password\n");
    EXPECT_EQ(tty.Wait(), 0) << tty.Screen();
    EXPECT_EQ(tty.Screen().find("typed key"), std::string::npos) << tty.Screen();
    EXPECT_EQ(tty.Screen().find("tty password"), std::string::npos) << tty.Screen();
    EXPECT_EQ(Slurp(out), EncryptedText("typed key text 16", "tty password") + "\n");
}

// With the input redirected the prompt goes to the controlling terminal.
TEST_F(ToolTest, AsksOnTheTerminalWhenInputIsRedirected)
{
    const std::string out = m_dir + "/out";
    Terminal tty({"decrypt"}, out, File("texts", EncryptedText("typed key text 16", "from a file") + "\n"));
    ASSERT_TRUE(tty.WaitFor("Key text: "));
    tty.Type("typed key text 16\n");
    EXPECT_EQ(tty.Wait(), 0) << tty.Screen();
    EXPECT_EQ(Slurp(out), "from a file\n");
}

// ThreadSanitizer holds signals back until points of its own choosing, so
// under load a signal can miss the prompt it was aimed at; the signal tests
// run in the other builds.
#if ZELTCRYPT_THREAD_SANITIZED
#define SKIP_UNDER_THREAD_SANITIZER() GTEST_SKIP() << "ThreadSanitizer defers signals"
#else
#define SKIP_UNDER_THREAD_SANITIZER() (void)0
#endif

TEST_F(ToolTest, TerminalIsRestoredWhenTheToolIsInterrupted)
{
    SKIP_UNDER_THREAD_SANITIZER();
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        Terminal tty({"encrypt"}, m_dir + "/out");
        ASSERT_TRUE(tty.WaitFor("Key text: "));
        ASSERT_FALSE(tty.Echoes());
        tty.Type("half a key");
        tty.Signal(signal);
        EXPECT_EQ(tty.Wait(), -signal);
        EXPECT_TRUE(tty.Echoes()) << "after signal " << signal;
    }
}

// Stopped at the prompt, the tool gives the terminal back with echo; on fg
// it asks again, hidden again.
TEST_F(ToolTest, PromptIsHiddenAgainAfterStopAndContinue)
{
    SKIP_UNDER_THREAD_SANITIZER();
    const std::string out = m_dir + "/out";
    Terminal tty({"decrypt"}, out, File("texts", EncryptedText("typed key text 16", "resumed") + "\n"));
    ASSERT_TRUE(tty.WaitFor("Key text: "));
    tty.Signal(SIGTSTP);
    for (int i = 0; i < 500 && !tty.Echoes(); ++i)
        usleep(10000);
    EXPECT_TRUE(tty.Echoes());
    usleep(100000);
    EXPECT_TRUE(tty.Echoes()) << "the stopped tool must leave echo on";
    tty.Signal(SIGCONT);
    ASSERT_TRUE(tty.WaitFor("Key text: Key text: "));
    EXPECT_FALSE(tty.Echoes());
    tty.Type("typed key text 16\n");
    EXPECT_EQ(tty.Wait(), 0) << tty.Screen();
    EXPECT_EQ(Slurp(out), "resumed\n");
}
