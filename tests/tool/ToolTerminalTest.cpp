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
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGUSR1, SIGALRM, SIGXCPU}) {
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

// SIGSTOP cannot be caught: the shell that takes the terminal back turns
// echo on. On SIGCONT the prompt turns it off again.
TEST_F(ToolTest, PromptIsHiddenAgainAfterAStopThatCannotBeCaught)
{
    SKIP_UNDER_THREAD_SANITIZER();
    const std::string out = m_dir + "/out";
    Terminal tty({"decrypt"}, out, File("texts", EncryptedText("typed key text 16", "resumed") + "\n"));
    ASSERT_TRUE(tty.WaitFor("Key text: "));
    tty.Signal(SIGSTOP);
    usleep(100000);
    tty.SetEcho(true);
    tty.Signal(SIGCONT);
    for (int i = 0; i < 500 && tty.Echoes(); ++i)
        usleep(10000);
    EXPECT_FALSE(tty.Echoes());
    tty.Type("typed key text 16\n");
    EXPECT_EQ(tty.Wait(), 0) << tty.Screen();
    EXPECT_EQ(tty.Screen().find("typed key"), std::string::npos) << tty.Screen();
    EXPECT_EQ(Slurp(out), "resumed\n");
}

// Enter pressed at the password prompt is no password: asked again, twice,
// then refused; an empty key text is refused at once, as from anywhere.
TEST_F(ToolTest, EmptyAnswersAtThePromptAreNoPasswordOrKey)
{
    const std::string out = m_dir + "/out";
    const std::string key = KeyFile("key", "typed key text16");
    Terminal retried({"encrypt", "--key-file", key}, out);
    ASSERT_TRUE(retried.WaitFor("Password: "));
    retried.Type("\n");
    ASSERT_TRUE(retried.WaitFor("Password: ", 2)) << retried.Screen();  // typed ahead, it would be dropped
    EXPECT_NE(retried.Screen().find("zeltcrypt: the password is empty; type it again"), std::string::npos);
    retried.Type("\n");
    ASSERT_TRUE(retried.WaitFor("Password: ", 3)) << retried.Screen();
    retried.Type("late password\n");
    ASSERT_TRUE(retried.WaitFor("Repeat the password: "));
    retried.Type("late password\n");
    EXPECT_EQ(retried.Wait(), 0) << retried.Screen();
    EXPECT_EQ(Slurp(out), EncryptedText("typed key text16", "late password") + "\n");

    Terminal refused({"encrypt", "--key-file", key}, m_dir + "/none");
    for (size_t i = 1; i <= 3; ++i) {
        ASSERT_TRUE(refused.WaitFor("Password: ", i)) << refused.Screen();
        refused.Type("\n");
    }
    EXPECT_EQ(refused.Wait(), 1) << refused.Screen();
    EXPECT_NE(refused.Screen().find("zeltcrypt: the password is empty\r\n"), std::string::npos) << refused.Screen();

    Terminal noKey({"encrypt"}, m_dir + "/none");
    ASSERT_TRUE(noKey.WaitFor("Key text: "));
    noKey.Type("\n");
    EXPECT_EQ(noKey.Wait(), 1) << noKey.Screen();
    EXPECT_NE(noKey.Screen().find("zeltcrypt: the key text is empty"), std::string::npos) << noKey.Screen();
    EXPECT_EQ(noKey.Screen().find("Repeat the key text"), std::string::npos) << noKey.Screen();
}

// A zero byte typed at the prompt (Ctrl-@) would cut the key text short for
// the library, giving another key: refused, as from a key file.
TEST_F(ToolTest, AZeroByteTypedIntoTheKeyTextIsRefused)
{
    Terminal tty({"decrypt"}, m_dir + "/out", File("texts", EncryptedText("typed key text16", "x") + "\n"));
    ASSERT_TRUE(tty.WaitFor("Key text: "));
    tty.Type(std::string("typed\0key text16\n", 17));
    EXPECT_EQ(tty.Wait(), 1) << tty.Screen();
    EXPECT_NE(tty.Screen().find("zeltcrypt: the key text holds a zero byte"), std::string::npos) << tty.Screen();
}

// A rekey of one short text is weak evidence that the typed old key text is
// right: it is asked for again, with its key id shown, before any file is
// changed; three texts are evidence enough.
TEST_F(ToolTest, WeakEvidenceAsksForTheTypedOldKeyTextAgain)
{
    const std::string newKey = KeyFile("new", NewKey + "\n");
    const std::string one = "[db]\nPassword=" + EncryptedText(Key, "pw") + "\n";
    const std::string path = File("app.ini", one);
    const std::vector<std::string> args{"rekey", "--new-key-file", newKey, "--in-place", "--field", "Password", path};
    {
        Terminal tty(args, m_dir + "/out");
        ASSERT_TRUE(tty.WaitFor("Key text: "));
        tty.Type(Key + "\n");
        ASSERT_TRUE(tty.WaitFor("Old key text again: ")) << tty.Screen();
        tty.Type("sixteen-byte kex\n");
        EXPECT_EQ(tty.Wait(), 1) << tty.Screen();
        EXPECT_NE(tty.Screen().find("key id is " + Run({"key-id"}, "", {"ZELTCRYPT_KEY=" + Key}).out.substr(0, 8)),
                  std::string::npos) << tty.Screen();
        EXPECT_EQ(Slurp(path), one);
    }
    {
        Terminal tty(args, m_dir + "/out");
        ASSERT_TRUE(tty.WaitFor("Key text: "));
        tty.Type(Key + "\n");
        ASSERT_TRUE(tty.WaitFor("Old key text again: ")) << tty.Screen();
        tty.Type(Key + "\n");
        EXPECT_EQ(tty.Wait(), 0) << tty.Screen();
        EXPECT_EQ(Slurp(path), "[db]\nPassword=" + EncryptedText(NewKey, "pw") + "\n");
    }
    // A file of one text a line is held to the same rule.
    const std::string lines = File("texts", EncryptedText(Key, "pw") + "\r\n");
    {
        Terminal tty({"rekey", "--new-key-file", newKey, "--in-place", lines}, m_dir + "/out");
        ASSERT_TRUE(tty.WaitFor("Key text: "));
        tty.Type(Key + "\n");
        ASSERT_TRUE(tty.WaitFor("Old key text again: ")) << tty.Screen();
        tty.Type(Key + "\n");
        EXPECT_EQ(tty.Wait(), 0) << tty.Screen();
        EXPECT_EQ(Slurp(lines), EncryptedText(NewKey, "pw") + "\r\n");
    }
    const std::string three = File("three.ini", "a=" + EncryptedText(Key, "1") + "\nb=" + EncryptedText(Key, "2") +
                                                    "\nc=" + EncryptedText(Key, "3") + "\n");
    Terminal tty({"rekey", "--new-key-file", newKey, "--in-place", "--field", "a", "--field", "b", "--field", "c", three},
                 m_dir + "/out");
    ASSERT_TRUE(tty.WaitFor("Key text: "));
    tty.Type(Key + "\n");
    EXPECT_EQ(tty.Wait(), 0) << tty.Screen();
    EXPECT_EQ(tty.Screen().find("again"), std::string::npos) << tty.Screen();
    EXPECT_EQ(Slurp(three), "a=" + EncryptedText(NewKey, "1") + "\nb=" + EncryptedText(NewKey, "2") + "\nc=" +
                                EncryptedText(NewKey, "3") + "\n");
}
