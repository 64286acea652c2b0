// The command-line tool, driven through the built executable.
#include "zeltcrypt/zeltcrypt.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace testing_support;

namespace {

// The command that starts the tool: the built executable, behind the
// emulator when the build is for another machine.
std::vector<std::string> ToolCommand(std::vector<std::string> args)
{
    std::vector<std::string> command;
    std::istringstream emulator(ZELTCRYPT_EMULATOR);
    for (std::string word; emulator >> word;)
        command.push_back(word);
    command.push_back(ZELTCRYPT_TOOL);
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

// execve with the PATH search that an emulator's bare name needs.
void Exec(std::vector<std::string> command, std::vector<std::string> environment)
{
    std::vector<char*> argv, envp;
    for (auto& a : command)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
}

struct Outcome {
    int status;
    std::string out, err;
};

class Tool : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/zeltcrypt-tool-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::string File(const std::string& name, const std::string& content)
    {
        const std::string path = m_dir + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    static std::string Slurp(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    // Runs the tool with args, input on standard input and only the given
    // environment variables.
    Outcome Run(std::vector<std::string> args, const std::string& input = "",
                std::vector<std::string> environment = {})
    {
        const std::string in = File("stdin", input), out = m_dir + "/stdout", err = m_dir + "/stderr";
        const pid_t child = fork();
        if (child == 0) {
            dup2(open(in.c_str(), O_RDONLY), 0);
            dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
            dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
            Exec(ToolCommand(args), environment);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(out), Slurp(err)};
    }

    std::string m_dir;
};

std::string LibraryText(const std::string& key, const std::string& password)
{
    char text[ZELTCRYPT_OUT_SIZE];
    EXPECT_EQ(EncryptPassword(key.c_str(), password.c_str(), text, sizeof text), ZELTCRYPT_OK);
    return text;
}

}  // namespace

TEST_F(Tool, RoundTripsWithKeyFileOrEnvironment)
{
    const std::string passwords = "hunter2\n in side\n\n" + std::string(24, 'z') + "\n\xc3\xa9t\xc3\xa9\n";
    const std::string expected = LibraryText("file key", "hunter2") + "\n" + LibraryText("file key", " in side") +
                                 "\n\n" + LibraryText("file key", std::string(24, 'z')) + "\n" +
                                 LibraryText("file key", "\xc3\xa9t\xc3\xa9") + "\n";
    const std::string key = File("key", "file key\n");
    const Outcome byFile = Run({"encrypt", "--key-file", key}, passwords);
    EXPECT_EQ(byFile.status, 0) << byFile.err;
    EXPECT_EQ(byFile.out, expected);
    const Outcome byEnvironment = Run({"encrypt", File("passwords", passwords)}, "", {"ZELTCRYPT_KEY=file key"});
    EXPECT_EQ(byEnvironment.out, expected);
    const Outcome back = Run({"decrypt", "--key-file", key}, expected);
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(back.out, "hunter2\n in side\n\n" + std::string(24, 'z') + "\n\xc3\xa9t\xc3\xa9\n");
}

TEST_F(Tool, RekeyReencryptsUnderTheNewKey)
{
    const std::string texts = LibraryText("old", "one") + "\n" + LibraryText("old", "two") + "\n";
    const struct { std::vector<std::string> args, environment; } ways[] = {
        {{"rekey", "--key-file", File("old", "old\n"), "--new-key-file", File("new", "new\r\n")}, {}},
        {{"rekey"}, {"ZELTCRYPT_KEY=old", "ZELTCRYPT_NEW_KEY=new"}},
    };
    for (const auto& way : ways) {
        const Outcome r = Run(way.args, texts, way.environment);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, LibraryText("new", "one") + "\n" + LibraryText("new", "two") + "\n");
    }
}

TEST_F(Tool, BatchWithABadLineWritesNothingAndNamesTheLine)
{
    const std::string key = File("key", "k");
    struct Case { std::vector<std::string> args; std::string input, err; } cases[] = {
        {{"encrypt", "--key-file", key}, "ok\n" + std::string(25, 'x') + "\nok\n",
         "-:2: password is longer than 24 characters\n"},
        {{"encrypt", "--key-file", key, File("a", "fine\n"), File("b", "fine\n\n" + std::string(30, 'y'))}, "",
         m_dir + "/b:3: password is longer than 24 characters\n"},
        {{"decrypt", "--key-file", key}, LibraryText("k", "ok") + "\n" + std::string(ZELTCRYPT_TEXT_MAX + 1, 'A') + "\n",
         "-:2: text is longer than 32 characters\n"},
        {{"encrypt", "--key-file", key}, std::string("nul\0byte\n", 9), "-:1: the line contains a zero byte\n"},
    };
    for (const auto& c : cases) {
        const Outcome r = Run(c.args, c.input);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
    const Outcome longKey = Run({"encrypt", "--key-file", File("long", std::string(ZELTCRYPT_KEY_TEXT_MAX + 1, 'k'))}, "pw\n");
    EXPECT_EQ(longKey.status, 1);
    EXPECT_EQ(longKey.out, "");
    EXPECT_EQ(longKey.err, "zeltcrypt: key text is longer than 32 characters\n");
}

TEST_F(Tool, UsageErrorsExitWithTwo)
{
    const std::string key = File("key", "k");
    const std::vector<std::string> cases[] = {
        {},
        {"frobnicate"},
        {"encrypt", "--key", "secret"},
        {"encrypt", "--key=secret"},
        {"encrypt", "--key-file", m_dir + "/missing"},
        {"decrypt", "--key-file", key, m_dir + "/missing"},
        {"encrypt", "--new-key-file", key},
        {"encrypt"},  // no key anywhere, and standard input is no terminal
        {"rekey", "--key-file", key},
    };
    for (const auto& args : cases) {
        const Outcome r = Run(args);
        EXPECT_EQ(r.status, 2) << ::testing::PrintToString(args) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(Run({"--help"}).status, 0);
    EXPECT_NE(Run({"--help"}).out.find("zeltcrypt rekey --key-file"), std::string::npos);
    EXPECT_EQ(Run({"--version"}).out, "zeltcrypt " ZELTCRYPT_VERSION_STRING "\n");
}

TEST_F(Tool, WarnsAboutTrailingSpacesAndTextsNoEncryptorWrote)
{
    const std::string key = File("key", "k");
    const Outcome spaces = Run({"encrypt", "--key-file", key}, "fine\ntrailing \n");
    EXPECT_EQ(spaces.status, 0);
    EXPECT_EQ(spaces.err, "-:2: warning: the password ends in spaces; they will not come back on decryption\n");

    // The last character before "=" carries 2 bits that fill no byte; set
    // one, and the text decodes to the same bytes but is not what was written.
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::string canonical = LibraryText("k", "12345678");
    std::string lowBits = canonical;
    lowBits[10] = alphabet[alphabet.find(canonical[10]) | 1];
    const std::string texts[] = {"QUJD", canonical + "=", lowBits, "AAAAAAAAAAA!", "AAAAAAAA AAA="};
    for (const auto& text : texts) {
        const Outcome r = Run({"decrypt", "--key-file", key}, text + "\n");
        EXPECT_NE(r.err.find("-:1: warning: no encryptor wrote this text"), std::string::npos) << text;
    }
    const Outcome clean = Run({"decrypt", "--key-file", key}, canonical + "\n" + LibraryText("k", "") + "\n");
    EXPECT_EQ(clean.err, "");
    EXPECT_EQ(clean.out, "12345678\n\n");
}

TEST_F(Tool, AcceptsCrlfLines)
{
    const std::string key = File("key", "crlf key\r\n");
    const Outcome r = Run({"encrypt", "--key-file", key}, "one\r\ntwo\r\n");
    EXPECT_EQ(r.out, LibraryText("crlf key", "one") + "\n" + LibraryText("crlf key", "two") + "\n");
    const Outcome back = Run({"decrypt", "--key-file", key}, LibraryText("crlf key", "one") + "\r\n");
    EXPECT_EQ(back.out, "one\n");
}

// On a terminal the key text is asked for without echo (twice, since it
// will encipher); the passwords follow on the same terminal.
TEST_F(Tool, PromptsForTheKeyWithoutEcho)
{
    const std::string out = m_dir + "/stdout";
    int master;
    const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
        Exec(ToolCommand({"encrypt"}), {});
    }
    std::string screen;
    const auto waitFor = [&](const std::string& what) {
        char buffer[256];
        while (screen.find(what) == std::string::npos) {
            pollfd ready{master, POLLIN, 0};
            if (poll(&ready, 1, 20000) <= 0)
                return false;
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0)
                return false;
            screen.append(buffer, static_cast<size_t>(n));
        }
        return true;
    };
    const auto type = [&](const std::string& s) {
        ASSERT_EQ(write(master, s.data(), s.size()), static_cast<ssize_t>(s.size()));
    };
    ASSERT_TRUE(waitFor("Key text: "));
    type("typed key\n");
    ASSERT_TRUE(waitFor("Repeat the key text: "));
    type("typed key\n");
    type("tty password\n\x04");
    int status = 0;
    waitFor("\x7f\x7f");  // drains the terminal until the tool closes it
    if (waitpid(child, &status, WNOHANG) == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    close(master);
    EXPECT_EQ(WEXITSTATUS(status), 0) << screen;
    EXPECT_EQ(screen.find("typed key"), std::string::npos) << screen;
    EXPECT_EQ(Slurp(out), LibraryText("typed key", "tty password") + "\n");
}
