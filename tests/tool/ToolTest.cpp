// The command-line tool, driven through the built executable the same way on
// Linux and on Windows: batches, key sources, encodings, line ends, inputs,
// outputs, wrong keys and messages. What only POSIX systems have (modes,
// owners, links, devices, FIFOs, signals, other users) is in ToolFilesTest.
#include "Reference.h"
#include "Support.h"
#include "ToolHarness.h"

#include "zeltcrypt/zeltcrypt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#if defined(_WIN32)
#include <windows.h>
#endif

using namespace testing_support;
using namespace tool_harness;

namespace {

// Every line the tool writes to standard error names itself or the line.
bool AllPrefixed(const std::string& err)
{
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("zeltcrypt: ", 0) != 0 && !std::regex_search(line, std::regex("^[^:]+:[0-9]+: ")))
            return false;
    return true;
}

// The lines of new output, without their line ends.
std::vector<std::string> LinesOf(const std::string& out)
{
    std::vector<std::string> lines;
    for (size_t at = 0; at < out.size();) {
        const size_t end = out.find(NewLine, at);
        lines.push_back(out.substr(at, end - at));
        at = end == std::string::npos ? out.size() : end + NewLine.size();
    }
    return lines;
}

// Who else may read a key file, and what to do, as each platform says it.
#if defined(_WIN32)
const std::string SharedKeyFile = "(Everyone); let only your account read it (Properties, Security)";
#else
const std::string SharedKeyFile = "(mode 0644); chmod 600 it";
#endif

// How a file is made UTF-8 with the platform's own tools, as the tool advises.
std::string Utf8Advice(const std::string& name, bool fromUtf16)
{
#if defined(_WIN32)
    (void)fromUtf16;
    return "open it in Notepad and save it with the encoding UTF-8, or in PowerShell: $t = Get-Content -Raw '" +
           name + "'; [IO.File]::WriteAllText((New-Item -Force '" + name + ".utf8').FullName, $t)";
#else
    return std::string("convert it with iconv -f ") + (fromUtf16 ? "UTF-16" : "WINDOWS-1252") + " -t UTF-8 " + name;
#endif
}

}  // namespace

TEST_F(ToolTest, RoundTripsWithKeyFileOrEnvironment)
{
    const std::string passwords = "hunter2\n in side\n\n" + std::string(24, 'z') + "\n\xc3\xa9t\xc3\xa9\n";
    std::string expected;
    for (const char* p : {"hunter2", " in side", "", "zzzzzzzzzzzzzzzzzzzzzzzz", "\xc3\xa9t\xc3\xa9"})
        expected += EncryptedText(Key, p) + "\n";
    const std::string key = KeyFile("key", Key + "\n");
    const Outcome byFile = Run({"encrypt", "--key-file", key}, passwords);
    EXPECT_EQ(byFile.status, 0) << byFile.err;
    EXPECT_EQ(byFile.out, Native(expected));
    EXPECT_EQ(byFile.err, "");
    const Outcome byEnvironment = Run({"encrypt", File("passwords", passwords)}, "", {"ZELTCRYPT_KEY=" + Key});
    EXPECT_EQ(byEnvironment.out, Native(expected));
    // "-" names standard input among files.
    const Outcome back = Run({"decrypt", "--key-file", key, "-"}, expected);
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(back.out, Native(passwords));
    // The null device is no terminal to ask on, but an empty input.
    RunOptions nothing;
#if defined(_WIN32)
    nothing.stdinPath = "NUL";
#else
    nothing.stdinPath = "/dev/null";
#endif
    const Outcome none = Run({"encrypt", "--key-file", key}, nothing);
    EXPECT_EQ(none.status, 0) << none.err;
    EXPECT_EQ(none.out, "");
}

TEST_F(ToolTest, RekeyReencryptsUnderTheNewKey)
{
    const std::string texts = EncryptedText(Key, "one") + "\n" + EncryptedText(Key, "two") + "\n";
    const struct { std::vector<std::string> args, environment; } ways[] = {
        {{"rekey", "--key-file", KeyFile("old", Key + "\n"), "--new-key-file", KeyFile("new", NewKey + "\r\n")}, {}},
        {{"rekey"}, {"ZELTCRYPT_KEY=" + Key, "ZELTCRYPT_NEW_KEY=" + NewKey}},
    };
    for (const auto& way : ways) {
        const Outcome r = Run(way.args, texts, way.environment);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, Native(EncryptedText(NewKey, "one") + "\n" + EncryptedText(NewKey, "two") + "\n"));
    }
}

TEST_F(ToolTest, BatchWithABadLineWritesNothingAndNamesTheLine)
{
    const std::string key = KeyFile("key", Key);
    const std::string summary = "zeltcrypt: 1 line(s) failed; nothing was written\n";
    struct Case { std::vector<std::string> args; std::string input, err; } cases[] = {
        {{"encrypt", "--key-file", key}, "ok\n" + std::string(25, 'x') + "\nok\n",
         "-:2: password is longer than 24 bytes\n"},
        {{"encrypt", "--key-file", key, File("a", "fine\n"), File("b", "fine\n\n" + std::string(30, 'y'))}, "",
         m_dir + "/b:3: password is longer than 24 bytes\n"},
        {{"decrypt", "--key-file", key}, EncryptedText(Key, "ok") + "\n" + std::string(ZELTCRYPT_TEXT_MAX + 1, 'A') + "\n",
         "-:2: text is longer than 32 bytes\n"},
        // Nothing is written that decrypt would refuse.
        {{"encrypt", "--key-file", key}, std::string("nul\0byte\n", 9), "-:1: the line holds a zero byte\n"},
        {{"encrypt", "--key-file", key}, "lone\rcarriage return\n",
         "-:1: the password holds a carriage return, which decrypt would refuse\n"},
    };
    for (const auto& c : cases) {
        const Outcome r = Run(c.args, c.input);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err + summary);
    }
}

// A run of many pieces, more than the output that waits in memory: every
// result in its line's place, to standard output as into a file, and a
// failure far in (an overlong line larger than a piece) named by its
// number, with nothing written.
TEST_F(ToolTest, LargeRunsKeepEveryLineInItsPlace)
{
    const std::string key = KeyFile("key", Key);
    std::vector<std::string> passwords;
    std::string input, texts, plain;
    for (size_t i = 0; i < 300000; ++i) {
        passwords.push_back(std::string(i % 8, '-') + "password " + std::to_string(i * 7919 % 1000003));
        input += passwords.back() + (i % 2 ? "\r\n" : "\n");
        texts += EncryptedText(Key, passwords.back()) + (i % 2 ? "\r\n" : NewLine);
        plain += passwords.back() + (i % 2 ? "\r\n" : NewLine);
    }
    const std::string passwordFile = File("passwords", input);
    const Outcome out = Run({"encrypt", "--key-file", key, passwordFile});
    ASSERT_EQ(out.status, 0) << out.err;
    EXPECT_TRUE(out.out == texts) << out.out.size() << " bytes, " << texts.size() << " expected";
    // What waits beyond memory goes out the same into a file opened to
    // append (as >> opens it), which the kernel's own copy refuses, and
    // into a descriptor named as the output.
    RunOptions appended;
    appended.stdoutPath = File("appended", "kept\n");
    appended.appendStdout = true;
    const Outcome added = Run({"encrypt", "--key-file", key, passwordFile}, appended);
    ASSERT_EQ(added.status, 0) << added.err;
    EXPECT_TRUE(Slurp(appended.stdoutPath) == "kept\n" + texts);
#if !defined(_WIN32)
    const Outcome named = Run({"encrypt", "--key-file", key, "-o", "/dev/stdout", passwordFile});
    ASSERT_EQ(named.status, 0) << named.err;
    EXPECT_TRUE(named.out == texts);
#endif
    const Outcome file = Run({"encrypt", "--key-file", key, "-o", m_dir + "/texts", passwordFile});
    ASSERT_EQ(file.status, 0) << file.err;
    EXPECT_TRUE(Slurp(m_dir + "/texts") == texts);
    const Outcome back = Run({"decrypt", "--key-file", key, m_dir + "/texts"});
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_TRUE(back.out == plain);

    std::string bad = texts;
    size_t at = 0;
    for (int line = 1; line < 299990; ++line)
        at = bad.find('\n', at) + 1;
    bad.insert(at, std::string(200000, 'A') + "\n");
    const Outcome refused = Run({"decrypt", "--key-file", key, File("bad", bad)});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, m_dir + "/bad:299990: text is longer than 32 bytes\n"
                           "zeltcrypt: 1 line(s) failed; nothing was written\n");
}

TEST_F(ToolTest, KeyTextsAreRefusedOrWarnedAbout)
{
    const std::string passwords = File("passwords", "pw\n");
    struct Case { std::vector<std::string> args; std::vector<std::string> environment; int status; std::string err; } cases[] = {
        {{"--key-file", KeyFile("empty", "")}, {}, 1, "zeltcrypt: the key text is empty\n"},
        {{"--key-file", KeyFile("newline", "\n")}, {}, 1, "zeltcrypt: the key text is empty\n"},
        {{}, {"ZELTCRYPT_KEY="}, 1, "zeltcrypt: the key text is empty\n"},
        {{"--key-file", KeyFile("zero", std::string("half\0key text ok\n", 17))}, {}, 1,
         "zeltcrypt: the key file " + m_dir + "/zero holds a zero byte in its first line\n"},
        {{"--key-file", KeyFile("long", std::string(ZELTCRYPT_KEY_TEXT_MAX + 1, 'k'))}, {}, 1,
         "zeltcrypt: the key text is longer than 32 bytes\n"},
        {{"--key-file", passwords}, {}, 2,
         "zeltcrypt: the key file " + passwords + " is also an input (" + passwords + "); give them apart\n"},
        {{"--key-file", m_dir + "/missing"}, {}, 1, "zeltcrypt: " + m_dir + "/missing: No such file or directory\n"},
        // Notepad's "Unicode": named as such, with how to save it on the platform.
        {{"--key-file", KeyFile("utf16", std::string("\xFF\xFEk\0e\0y\0", 8))}, {}, 1,
         "zeltcrypt: the key file " + m_dir + "/utf16 is UTF-16 text (it starts with a UTF-16 byte order mark); "
         "save it as UTF-8: " + Utf8Advice(m_dir + "/utf16", true) + "\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"encrypt"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back(passwords);
        const Outcome r = Run(args, "", c.environment);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }

    // Warnings, and the same line rules for a file and a variable.
    const std::string bom = "\xEF\xBB\xBF" + Key;
    struct Warning { std::vector<std::string> args; std::vector<std::string> environment; std::string key, err; } warnings[] = {
        {{"--key-file", File("shared", Key + "\n", 0644)}, {}, Key,
         "zeltcrypt: warning: the key file " + m_dir + "/shared can be read by others " + SharedKeyFile + "\n"},
        {{"--key-file", KeyFile("bom", bom + "\n")}, {}, bom,
         "zeltcrypt: warning: the key file " + m_dir + "/bom starts with a UTF-8 byte order mark; its 3 bytes are part of the key text\n"
         "zeltcrypt: warning: the key text has 19 bytes; only its first 16 make the key\n"},
        {{"--key-file", KeyFile("short", "short\r\n")}, {}, "short",
         "zeltcrypt: warning: the key text has 5 bytes; the key is filled with zero bytes to 16\n"},
        // What the library makes of a key text, said when its owner may think otherwise.
        {{}, {"ZELTCRYPT_KEY=" + std::string(32, 'k')}, std::string(32, 'k'),
         "zeltcrypt: warning: the key text has 32 bytes; only its first 16 make the key\n"},
        {{}, {"ZELTCRYPT_KEY=" + Key.substr(0, 14) + " \t"}, Key.substr(0, 14) + " \t",
         "zeltcrypt: warning: the key text ends in spaces or tabs; they are part of it\n"},
        {{}, {"ZELTCRYPT_KEY=" + Key + "\r"}, Key, ""},
        {{}, {"ZELTCRYPT_KEY=" + Key + "\nsecond line"}, Key, ""},
    };
    for (const auto& w : warnings) {
        std::vector<std::string> args = {"encrypt"};
        args.insert(args.end(), w.args.begin(), w.args.end());
        args.push_back(passwords);
        const Outcome r = Run(args, "", w.environment);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, EncryptedText(w.key, "pw") + NewLine);
        EXPECT_EQ(r.err, w.err);
    }
}

TEST_F(ToolTest, ReadErrorsNameTheFileAndTheReason)
{
    const std::string key = KeyFile("key", Key);
    for (const std::string& name : {m_dir, m_dir + "/missing"}) {
        const Outcome r = Run({"encrypt", "--key-file", key, name});
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "zeltcrypt: " + name + (name == m_dir ? ": Is a directory\n" : ": No such file or directory\n"));
    }
    const Outcome intoFolder = Run({"encrypt", "--key-file", key, "-o", m_dir + "/no/such"}, "pw\n");
    EXPECT_EQ(intoFolder.status, 1);
    EXPECT_EQ(intoFolder.err, "zeltcrypt: " + m_dir + "/no/such: No such file or directory\n");
}

TEST_F(ToolTest, OutputFilesAreReplacedWholeOrNotAtAll)
{
    const std::string key = KeyFile("key", Key);
    const std::string target = File("target", "old content\n", 0644);
    // A failing batch leaves the file as it was, and no temporary file.
    EXPECT_EQ(Run({"encrypt", "--key-file", key, "-o", target}, "ok\n" + std::string(25, 'x') + "\n").status, 1);
    EXPECT_EQ(Slurp(target), "old content\n");
    for (const auto& entry : std::filesystem::directory_iterator(m_dir))
        EXPECT_EQ(entry.path().filename().string().rfind("target.", 0), std::string::npos) << entry.path();
    // A whole batch replaces it.
    EXPECT_EQ(Run({"encrypt", "--key-file", key, "-o", target}, "pw\n").status, 0);
    EXPECT_EQ(Slurp(target), EncryptedText(Key, "pw") + NewLine);
    EXPECT_TRUE(OthersMayRead(target));  // as it was
    // Passwords land in a file that only its owner may read, and no
    // temporary file is left beside it afterwards.
    const std::string passwords = m_dir + "/passwords";
    EXPECT_EQ(Run({"decrypt", "--key-file", key, "-o", passwords, target}).status, 0);
    EXPECT_EQ(Slurp(passwords), "pw" + NewLine);
    EXPECT_FALSE(OthersMayRead(passwords));
    size_t beside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir))
        beside += entry.path().filename().string().rfind("passwords.", 0) == 0;
    EXPECT_EQ(beside, 0u);
    // The output is never an input, except through rekey --in-place.
    const Outcome over = Run({"encrypt", "--key-file", key, "-o", passwords, passwords});
    EXPECT_EQ(over.status, 2);
    EXPECT_EQ(Slurp(passwords), "pw" + NewLine);
}

// Started with standard output and error closed, as daemons and service
// managers may start it, the tool writes no message into the files it
// holds: those would be descriptors 1 and 2. The key file that others may
// read draws a warning after the outputs are opened.
TEST_F(ToolTest, ClosedStandardDescriptorsAreNeverTheToolsFiles)
{
    if (!std::string(ZELTCRYPT_EMULATOR).empty())
        GTEST_SKIP() << "the emulator's own files take the descriptors";
    const std::string key = File("key", Key + "\n", 0644), newKey = KeyFile("new", NewKey);
    const std::string texts = File("texts", TextsOf(Key, {"one", "two"}));
    RunOptions closed;
    closed.closed = {1, 2};
    const Outcome inPlace = Run({"rekey", "--key-file", key, "--new-key-file", newKey, "--in-place", texts}, closed);
    EXPECT_EQ(inPlace.status, 0);
    EXPECT_EQ(Slurp(texts), TextsOf(NewKey, {"one", "two"}));
    const std::string out = File("out", "old\n");
    closed.input = "pw\n";
    const Outcome replaced = Run({"encrypt", "--key-file", key, "-o", out}, closed);
    EXPECT_EQ(replaced.status, 0);
    EXPECT_EQ(Slurp(out), EncryptedText(Key, "pw") + NewLine);
}

// A file given twice to rekey --in-place, by two names that reach it, is
// rewritten once, and the run says so.
TEST_F(ToolTest, AFileGivenTwiceIsRewrittenOnce)
{
    const std::string texts = File("texts", TextsOf(Key, {"one"}));
#if defined(_WIN32)
    const std::string again = m_dir + "\\TEXTS";
#else
    const std::string again = m_dir + "/again";
    ASSERT_EQ(symlink("texts", again.c_str()), 0);
#endif
    const Outcome r = Run({"rekey", "--key-file", KeyFile("key", Key), "--new-key-file", KeyFile("new", NewKey),
                           "--in-place", texts, again});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "zeltcrypt: warning: " + again + " is " + texts + " again; it is rewritten once\n");
    EXPECT_EQ(Slurp(texts), TextsOf(NewKey, {"one"}));
}

// Passwords written over a file that others may read are as readable as
// it was: the owner chose that, and is told.
TEST_F(ToolTest, PasswordsOverAFileOthersMayReadAreWarnedAbout)
{
    const std::string key = KeyFile("key", Key), out = File("out", "old\n", 0644);
    const Outcome r = Run({"decrypt", "--key-file", key, "-o", out}, TextsOf(Key, {"pw"}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "zeltcrypt: warning: " + out + " can be read by others " +
                         SharedKeyFile.substr(0, SharedKeyFile.find(')') + 1) + ", and so can the passwords written "
                         "into it;" + SharedKeyFile.substr(SharedKeyFile.find(')') + 2) + "\n");
    EXPECT_EQ(Slurp(out), "pw" + NewLine);
    EXPECT_TRUE(OthersMayRead(out));
}

// Two in-place rekeys of one file started together: never do both succeed,
// and the file holds the whole result of the one that did.
TEST_F(ToolTest, ConcurrentInPlaceRekeysLoseNoUpdate)
{
    const std::string key = KeyFile("key", Key), third = "a third key, 16B";
    const std::string keyB = KeyFile("b", NewKey), keyC = KeyFile("c", third);
    std::vector<std::string> passwords;
    for (int i = 0; i < 20; ++i)
        passwords.push_back("password " + std::to_string(i));
    const std::string before = TextsOf(Key, passwords);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        const std::string texts = File("texts", before);
        Started b = Launch({"rekey", "--key-file", key, "--new-key-file", keyB, "--in-place", texts}, {});
        Started c = Launch({"rekey", "--key-file", key, "--new-key-file", keyC, "--in-place", texts}, {});
        const Outcome rb = Await(b), rc = Await(c);
        EXPECT_LE((rb.status == 0) + (rc.status == 0), 1) << rb.err << rc.err;
        const std::string now = Slurp(texts);
        if (rb.status == 0)
            EXPECT_EQ(now, TextsOf(NewKey, passwords));
        else if (rc.status == 0)
            EXPECT_EQ(now, TextsOf(third, passwords));
        else
            EXPECT_EQ(now, before);
    }
}

// In place, every byte but the texts stays: a byte order mark, each line's
// own line end, a last line without one.
TEST_F(ToolTest, InPlaceKeepsEveryByteButTheTexts)
{
    const std::string mark = "\xEF\xBB\xBF";
    const auto made = [&](const std::string& key) {
        return mark + EncryptedText(key, "one") + "\r\n" + EncryptedText(key, "two") + "\n" + EncryptedText(key, "three");
    };
    const std::string texts = File("texts", made(Key));
    const Outcome r = Run({"rekey", "--key-file", KeyFile("key", Key), "--new-key-file", KeyFile("new", NewKey),
                           "--in-place", texts});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Slurp(texts), made(NewKey));
}

// A file rewritten in place keeps its line ends, LF on Windows too.
TEST_F(ToolTest, RekeyInPlaceChangesNothingOnFailure)
{
    const std::string key = KeyFile("key", Key), newKey = KeyFile("new", NewKey);
    const std::string a = File("a", EncryptedText(Key, "one") + "\n");
    const std::string b = File("b", EncryptedText(Key, "two") + "\n");
    const std::string bad = File("bad", EncryptedText("not the key text", "three") + "\n");
    const Outcome failing = Run({"rekey", "--key-file", key, "--new-key-file", newKey, "--in-place", a, bad});
    EXPECT_EQ(failing.status, 1);
    EXPECT_EQ(Slurp(a), EncryptedText(Key, "one") + "\n");
    const Outcome r = Run({"rekey", "--key-file", key, "--new-key-file", newKey, "--in-place", a, b});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Slurp(a), EncryptedText(NewKey, "one") + "\n");
    EXPECT_EQ(Slurp(b), EncryptedText(NewKey, "two") + "\n");
}

// A text whose result under the wrong key "not the key text" holds a
// control character but no line break (a line break fails the line
// outright): under a wrong key the bytes are random, and the first such
// text is taken.
static std::string TextThatAWrongKeyGarbles()
{
    for (int i = 0;; ++i) {
        const std::string text = EncryptedText(Key, "password number " + std::to_string(i));
        char out[ZELTCRYPT_OUT_SIZE];
        if (DecryptPassword("not the key text", text.c_str(), out, sizeof out) != ZELTCRYPT_OK)
            throw std::runtime_error("DecryptPassword failed");
        const std::string result = out;
        if (result.find_first_of("\r\n") == std::string::npos &&
            std::any_of(result.begin(), result.end(), [](char c) { return c > 0 && c < 0x20; }))
            return text + "\n";
    }
}

// Under a wrong key decrypt writes nothing and fails, as rekey does: a
// script that checks the status copies no garbage into a configuration.
// --any-bytes takes the bytes, for a host whose passwords are raw bytes.
TEST_F(ToolTest, DecryptRefusesWhatIsNotAPasswordUnderTheKey)
{
    const std::string wrong = KeyFile("wrong", "not the key text"), texts = TextThatAWrongKeyGarbles();
    const Outcome r = Run({"decrypt", "--key-file", wrong}, texts);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "-:1: not a password under this key text (wrong key?)\n"
                     "zeltcrypt: 1 line(s) failed; nothing was written\n");
    char garbled[ZELTCRYPT_OUT_SIZE];
    ASSERT_EQ(DecryptPassword("not the key text", texts.substr(0, texts.size() - 1).c_str(), garbled, sizeof garbled), 0);
    const Outcome raw = Run({"decrypt", "--key-file", wrong, "--any-bytes"}, texts);
    EXPECT_EQ(raw.status, 0) << raw.err;
    EXPECT_EQ(raw.out, std::string(garbled) + NewLine);
}

TEST_F(ToolTest, RekeyRefusesAWrongOldKeyTextAndTheSameKeyText)
{
    const std::string texts = TextThatAWrongKeyGarbles();
    const Outcome wrong = Run({"rekey", "--key-file", KeyFile("wrong", "not the key text"), "--new-key-file",
                               KeyFile("new", NewKey)}, texts);
    EXPECT_EQ(wrong.status, 1);
    EXPECT_EQ(wrong.out, "");
    EXPECT_EQ(wrong.err, "-:1: not a password under this key text (wrong key?)\n"
                         "zeltcrypt: 1 line(s) failed; nothing was written\n");

    // Key texts that agree in their first 16 bytes make one key, so a
    // rekey between them would change nothing: refused before any file is
    // read, whether they are equal, one file twice, or differ beyond 16.
    const std::string key = KeyFile("key", Key);
    const std::string sameKeys[][2] = {{key, KeyFile("same", Key)}, {key, key},
                                       {key, KeyFile("longer", Key + "QRST")}};
    for (const auto& keys : sameKeys) {
        const Outcome same = Run({"rekey", "--key-file", keys[0], "--new-key-file", keys[1], m_dir + "/missing"});
        EXPECT_EQ(same.status, 1) << keys[1];
        EXPECT_NE(same.err.find("zeltcrypt: the new key text makes the same key as the old one (only the first 16 "
                                "bytes count)\n"), std::string::npos) << same.err;
        EXPECT_EQ(same.err.find("missing"), std::string::npos) << same.err;
    }
}

// check reports every line, shows no password, and fails only for a line
// that is not sound.
TEST_F(ToolTest, CheckReportsEveryLineWithoutPasswords)
{
    const std::string key = KeyFile("key", Key);
    const std::string checked = EncryptedText(Key, "secret one") + "\nQUJD\n" + EncryptedText("not the key text", "x") + "\n";
    const Outcome report = Run({"check", "--key-file", key}, checked + EncryptedText(Key, "") + "\n");
    EXPECT_EQ(report.status, 1);
    const std::vector<std::string> lines = LinesOf(report.out);
    ASSERT_EQ(lines.size(), 4u) << report.out;
    EXPECT_EQ(lines[0], "-:1: ok");
    EXPECT_EQ(lines[1], "-:2: not canonical: no encryptor wrote this text");
    EXPECT_EQ(lines[2], "-:3: not a password under this key text (wrong key?)");
    EXPECT_EQ(lines[3], "-:4: ok");
    EXPECT_EQ(report.out.find("secret"), std::string::npos);
    EXPECT_EQ(Run({"check", "--key-file", key}, EncryptedText(Key, "fine") + "\n").status, 0);
    // A CRLF line gives a CRLF line of the report, an overlong one too.
    const std::string ok = EncryptedText(Key, "fine");
    const Outcome crlf = Run({"check", "--key-file", key}, ok + "\r\n" + std::string(70, 'A') + "\r\n" + ok);
    EXPECT_EQ(crlf.out, "-:1: ok\r\n-:2: not a text: longer than 32 bytes\r\n-:3: ok\r\n");
}

// A text that no encryptor wrote decodes leniently to bytes all the same;
// decrypt and rekey refuse it, so that no password is lost or made up: two
// 12-character texts glued into one line would rekey to one text.
TEST_F(ToolTest, TrailingSpacesAreWarnedAboutAndTextsNoEncryptorWroteRefused)
{
    const std::string key = KeyFile("key", Key);
    const Outcome spaces = Run({"encrypt", "--key-file", key}, "fine\ntrailing \n");
    EXPECT_EQ(spaces.status, 0);
    EXPECT_EQ(spaces.err, "-:2: warning: the password ends in spaces; they will not come back on decryption\n");

    // The last character before "=" carries 2 bits that fill no byte; set
    // one, and the text decodes to the same bytes but is not what was written.
    const std::string alphabet = reference::Alphabet;
    const std::string canonical = EncryptedText(Key, "12345678");
    std::string lowBits = canonical;
    lowBits[10] = alphabet[alphabet.find(canonical[10]) | 1];
    const std::string glued = EncryptedText(Key, "first") + EncryptedText(Key, "second");
    ASSERT_EQ(glued.size(), 24u);
    const std::string texts[] = {"QUJD", canonical + "=", lowBits, "AAAAAAAAAAA!", "AAAAAAAA AAA=", glued};
    const std::string newKey = KeyFile("new", NewKey);
    for (const auto& text : texts) {
        for (const std::vector<std::string>& args : {std::vector<std::string>{"decrypt", "--key-file", key},
                                                     {"decrypt", "--key-file", key, "--any-bytes"},
                                                     {"rekey", "--key-file", key, "--new-key-file", newKey}}) {
            const Outcome r = Run(args, text + "\n");
            EXPECT_EQ(r.status, 1) << text;
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err.rfind("-:1: not canonical: no encryptor wrote this text\n", 0), 0u) << text << r.err;
        }
    }
    const Outcome clean = Run({"decrypt", "--key-file", key}, canonical + "\n" + EncryptedText(Key, "") + "\n");
    EXPECT_EQ(clean.err, "");
    EXPECT_EQ(clean.out, Native("12345678\n\n"));
}

// Windows files read right: CRLF lines give CRLF lines (also through
// rekey --in-place), a UTF-8 byte order mark is no part of the first line,
// and a UTF-16 file is refused with what to do.
TEST_F(ToolTest, WindowsFilesReadRight)
{
    const std::string key = KeyFile("key", Key + "\r\n");
    const Outcome r = Run({"encrypt", "--key-file", key}, "one\r\ntwo\r\n");
    EXPECT_EQ(r.out, EncryptedText(Key, "one") + "\r\n" + EncryptedText(Key, "two") + "\r\n");
    const Outcome back = Run({"decrypt", "--key-file", key}, EncryptedText(Key, "one") + "\r\n");
    EXPECT_EQ(back.out, "one\r\n");
    const std::string texts = File("texts", EncryptedText(Key, "one") + "\r\n" + EncryptedText(Key, "two"));
    ASSERT_EQ(Run({"rekey", "--key-file", key, "--new-key-file", KeyFile("new", NewKey), "--in-place", texts}).status, 0);
    EXPECT_EQ(Slurp(texts), EncryptedText(NewKey, "one") + "\r\n" + EncryptedText(NewKey, "two"));

    // Standard input is bytes: a Ctrl-Z is no end of the input, and a CR
    // before the CRLF stays in the line (and is refused), as from a file.
    const Outcome controlZ = Run({"encrypt", "--key-file", key, "--any-bytes"}, "one\n\x1atwo\n");
    EXPECT_EQ(controlZ.out, EncryptedText(Key, "one") + NewLine + EncryptedText(Key, "\x1atwo") + NewLine);
    for (const std::string& name : {std::string("-"), File("cr-crlf", "hunter2\r\r\n")}) {
        const Outcome cr = Run({"encrypt", "--key-file", key, name}, "hunter2\r\r\n");
        EXPECT_EQ(cr.status, 1) << name;
        EXPECT_NE(cr.err.find(":1: the password holds a carriage return"), std::string::npos) << cr.err;
    }

    const Outcome marked = Run({"encrypt", "--key-file", key}, "\xEF\xBB\xBFone\n");
    EXPECT_EQ(marked.out, EncryptedText(Key, "one") + NewLine);
    EXPECT_EQ(marked.err, "zeltcrypt: warning: standard input starts with a UTF-8 byte order mark; it is no part "
                          "of the first line\n");
    const Outcome markedTexts = Run({"decrypt", "--key-file", key}, "\xEF\xBB\xBF" + EncryptedText(Key, "one") + "\n");
    EXPECT_EQ(markedTexts.out, "one" + NewLine);
    for (const std::string& utf16 : {std::string("\xFF\xFEo\0n\0e\0\r\0\n\0", 12), std::string("\xFE\xFF\0o\0n\0e", 8)}) {
        const Outcome refused = Run({"encrypt", "--key-file", key}, utf16);
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.out, "");
        EXPECT_NE(refused.err.find("standard input is UTF-16 text"), std::string::npos) << refused.err;
        EXPECT_NE(refused.err.find("save it as UTF-8: " + Utf8Advice("standard input", true)), std::string::npos);
    }
}

TEST_F(ToolTest, UsageErrorsExitWithTwoAndSayWhy)
{
    const std::string key = KeyFile("key", Key);
    struct Case { std::vector<std::string> args; std::string says; } cases[] = {
        {{}, "zeltcrypt: no command given; the commands are encrypt, decrypt, rekey, check, new-key, key-id and help"},
        {{"frobnicate"}, "zeltcrypt: unknown command 'frobnicate'; the commands are encrypt, decrypt, rekey, check, new-key, key-id and help"},
        {{"help", "frobnicate"}, "zeltcrypt: unknown command 'frobnicate'"},
        {{"encrypt", "--key", "secret"}, "zeltcrypt: unexpected argument: --key"},
        {{"encrypt", "--new-key-file", key}, "zeltcrypt: unexpected argument: --new-key-file"},
        {{"encrypt"}, "zeltcrypt: there is no terminal to ask on\nzeltcrypt: no key text: give --key-file or set ZELTCRYPT_KEY"},
        {{"rekey", "--key-file", key}, "zeltcrypt: no key text: give --new-key-file or set ZELTCRYPT_NEW_KEY"},
        {{"rekey", "--key-file", key, "--in-place"}, "zeltcrypt: --in-place needs the files to rewrite"},
        {{"check", "-o", "x"}, "zeltcrypt: unexpected argument: -o"},
        {{"--bogus"}, "zeltcrypt: unknown option --bogus; run 'zeltcrypt help' for the commands and their options"},
        {{"--key-file=x", "encrypt"}, "zeltcrypt: unknown option --key-file;"},
    };
    for (const auto& c : cases) {
        const Outcome r = Run(c.args);
        EXPECT_EQ(r.status, 2) << ::testing::PrintToString(c.args) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_TRUE(AllPrefixed(r.err)) << r.err;
    }
    for (const std::vector<std::string>& asks : {std::vector<std::string>{"--help"}, {"help"}}) {
        const Outcome help = Run(asks);
        EXPECT_EQ(help.status, 0);
        EXPECT_NE(help.out.find("zeltcrypt rekey --key-file"), std::string::npos);
        EXPECT_NE(help.out.find("check"), std::string::npos);
    }
    EXPECT_NE(Run({"help", "rekey"}).out.find("--in-place"), std::string::npos);
    // The footer's example sets the variable as the platform's shell does.
#if defined(_WIN32)
    const std::string setting = "set ZELTCRYPT_KEY=...", other = "ZELTCRYPT_KEY=... zeltcrypt";
#else
    const std::string setting = "ZELTCRYPT_KEY=... zeltcrypt decrypt", other = "set ZELTCRYPT_KEY";
#endif
    EXPECT_NE(Run({"--help"}).out.find(setting), std::string::npos);
    EXPECT_EQ(Run({"--help"}).out.find(other), std::string::npos);
    // The help fits 80 columns, names files FILE, and reads the same asked
    // either way; every message is the tool's own, lower case after its name.
    for (const char* command : {"encrypt", "decrypt", "rekey", "check"}) {
        const std::string help = Run({command, "--help"}).out;
        EXPECT_EQ(Run({"help", command}).out, help) << command;
        EXPECT_NE(help.find("Usage: zeltcrypt "), std::string::npos);
        EXPECT_NE(help.find("--key-file FILE"), std::string::npos);
        EXPECT_EQ(help.find("TEXT"), std::string::npos) << command;
        for (const auto& line : LinesOf(help + Run({"--help"}).out))
            EXPECT_LE(line.size(), 80u) << line;
    }
    for (const auto& c : cases)
        EXPECT_FALSE(std::regex_search(Run(c.args).err, std::regex("zeltcrypt: [A-Z]"))) << c.says;
    // the tool's version and the built library's, which it runs with: the
    // library's file names only its release, without a build's suffix
    const std::string release = std::to_string(ZELTCRYPT_VERSION_MAJOR) + "." +
                                std::to_string(ZELTCRYPT_VERSION_MINOR) + "." +
                                std::to_string(ZELTCRYPT_VERSION_PATCH);
    EXPECT_EQ(Run({"--version"}).out,
              Native("zeltcrypt " ZELTCRYPT_VERSION_STRING " (library " + release + ")\n"));
}

// An output that is an input or a key file, by whatever name, is refused
// before anything is written; so is standard output appended to an input.
TEST_F(ToolTest, OutputsThatAreInputsOrKeysAreRefused)
{
    const std::string key = KeyFile("key", Key), newKey = KeyFile("new", NewKey);
    const std::string passwords = File("passwords", "one\n"), texts = File("texts", TextsOf(Key, {"one"}));
    // Other names of one file: through "." and, where names ignore case,
    // in capitals and with the other separator; or through a link.
#if defined(_WIN32)
    const std::string otherName = m_dir + "\\.\\PASSWORDS";
#else
    const std::string otherName = m_dir + "/other-name";
    symlink("passwords", otherName.c_str());
#endif
    struct Case { std::vector<std::string> args; std::string says; } cases[] = {
        {{"encrypt", "--key-file", key, "-o", key, passwords}, "the output " + key + " is the key file"},
        {{"rekey", "--key-file", key, "--new-key-file", newKey, "-o", newKey, texts}, "is the key file " + newKey},
        {{"encrypt", "--key-file", key, "-o", m_dir + "/./passwords", passwords}, "is also the input " + passwords},
        {{"encrypt", "--key-file", key, "-o", otherName, passwords}, "is also the input " + passwords},
    };
    for (const auto& c : cases) {
        const Outcome r = Run(c.args);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    RunOptions appended;
    appended.stdoutPath = passwords;
    appended.appendStdout = true;
    const Outcome same = Run({"encrypt", "--key-file", key, passwords}, appended);
    EXPECT_EQ(same.status, 2);
    EXPECT_EQ(same.err, "zeltcrypt: standard output is also the input " + passwords + "\n");
    EXPECT_EQ(Slurp(key), Key);
    EXPECT_EQ(Slurp(newKey), NewKey);
    EXPECT_EQ(Slurp(passwords), "one\n");
}

// An empty file name, as a script gets from an unset variable, is a usage
// error, never a fallback and never the next argument taken as the name.
TEST_F(ToolTest, EmptyFileNamesAreUsageErrors)
{
    const std::string key = KeyFile("key", Key), passwords = File("passwords", "one\n");
    const std::string texts = File("texts", TextsOf(Key, {"one"}));
    const std::vector<std::string> cases[] = {
        {"encrypt", "--key-file=", passwords},
        {"encrypt", "--key-file", "", passwords},
        {"encrypt", "--key-file", key, "-o", "", passwords},
        {"encrypt", "--key-file", key, "--output=", passwords},
        {"rekey", "--key-file", key, "--new-key-file=", texts},
    };
    for (const auto& args : cases) {
        const Outcome r = Run(args, "", {"ZELTCRYPT_KEY=" + Key, "ZELTCRYPT_NEW_KEY=" + NewKey});
        EXPECT_EQ(r.status, 2) << ::testing::PrintToString(args) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("needs a file name, not an empty value"), std::string::npos) << r.err;
    }
    EXPECT_EQ(Slurp(passwords), "one\n");
}

// A zero byte is no text, and the report says so for its line.
TEST_F(ToolTest, CheckNamesALineWithAZeroByte)
{
    const Outcome checked = Run({"check", "--key-file", KeyFile("key", Key)}, std::string("AB\0C\n", 5));
    EXPECT_EQ(checked.status, 1);
    EXPECT_EQ(checked.out, "-:1: not a text: the line holds a zero byte" + NewLine);
}

// Under a wrong key a text decrypts to random bytes. Taking only UTF-8 text
// without control characters, check lets almost none of them pass; 36 % did
// when every byte from 0x80 up counted as printable. --any-bytes takes them.
// Replay a failure with the seed printed.
TEST_F(ToolTest, WrongKeysAlmostNeverPassAsText)
{
    auto engine = testing_support::SeededEngine();
    std::string texts;
    for (int i = 0; i < 2000; ++i) {
        std::string password;
        for (int k = 0; k < 8; ++k)
            password += static_cast<char>('!' + engine() % 94);
        texts += EncryptedText(Key, password) + "\n";
    }
    const std::string wrong = KeyFile("wrong", "not the key text, but 24"), input = File("texts", texts);
    const auto passing = [&](std::vector<std::string> args) {
        const std::string out = Run(args).out;
        size_t ok = 0;
        for (size_t at = 0; (at = out.find(": ok" + NewLine, at)) != std::string::npos; ++at)
            ++ok;
        return ok;
    };
    // About 3 expected: 0.15 % of random 8-byte results are UTF-8 text
    // without controls (29 of 20,000 measured); the bound is 1 %.
    EXPECT_LE(passing({"check", "--key-file", wrong, input}), 20u);
    EXPECT_GT(passing({"check", "--key-file", wrong, "--any-bytes", input}), 1500u);
    EXPECT_EQ(passing({"check", "--key-file", KeyFile("key", Key), input}), 2000u);
}

// One encoding: a key text and a password are the same UTF-8 bytes from a
// key file, the variable and a file's name in any script, on every
// platform.
TEST_F(ToolTest, KeyTextsAndNamesAreUtf8Everywhere)
{
    const std::string key = "Schl\xc3\xbcssel f\xc3\xbcr alle!", password = "p\xc3\xa4sswort";
    const std::string expected = EncryptedText(key, password) + NewLine;
    ASSERT_EQ(expected, "NRuomgXV/hzwEhH77o8PYQ==" + NewLine);  // as written on Linux
    const std::string cyrillic = File("\xd0\xbf\xd0\xb0\xd1\x80\xd0\xbe\xd0\xbb\xd0\xb8.txt", password + "\n");
    const Outcome fromFile = Run({"encrypt", "--key-file", KeyFile("umlaut.key", key + "\n"), cyrillic});
    EXPECT_EQ(fromFile.out, expected) << fromFile.err;
    const Outcome fromVariable = Run({"encrypt", cyrillic}, "", {"ZELTCRYPT_KEY=" + key});
    EXPECT_EQ(fromVariable.out, expected) << fromVariable.err;
    const std::string output = m_dir + "/\xe5\xaf\x86\xe7\xa0\x81.txt";
    EXPECT_EQ(Run({"decrypt", "-o", output}, expected, {"ZELTCRYPT_KEY=" + key}).status, 0);
    EXPECT_EQ(Slurp(output), password + NewLine);
}

// What --help lists, the manual page describes.
TEST_F(ToolTest, ManualPageCoversEveryCommandAndOption)
{
    std::ifstream page(ZELTCRYPT_MANUAL);
    const std::string manual(std::istreambuf_iterator<char>(page), {});
    ASSERT_FALSE(manual.empty());
    std::string help;
    for (const char* command : {"encrypt", "decrypt", "rekey", "check", "new-key"})
        help += Run({"help", command}).out;
    const std::regex option("--[a-z][a-z-]+");
    for (auto it = std::sregex_iterator(help.begin(), help.end(), option); it != std::sregex_iterator(); ++it) {
        std::string escaped;
        for (char c : it->str())
            escaped += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_NE(manual.find(escaped), std::string::npos) << it->str();
    }
    for (const char* text : {"ZELTCRYPT_KEY", "ZELTCRYPT_NEW_KEY", ".B check", ".B rekey", ".B new\\-key", "EXIT STATUS"})
        EXPECT_NE(manual.find(text), std::string::npos) << text;
}

// encrypt takes only what decrypt gives back: a password with control
// characters or bytes that are not UTF-8 is a failing line, and a file in
// another encoding is named once with how to save it as UTF-8. --any-bytes
// takes them, for a host whose passwords are raw bytes.
TEST_F(ToolTest, EncryptRefusesWhatDecryptWouldNotGiveBack)
{
    const std::string key = KeyFile("key", Key);
    const std::string latin1 = File("latin1.txt", "caf\xe9\n");  // Windows-1252, as an ANSI Notepad saves it
    struct Case { std::vector<std::string> args; std::string input, err; } cases[] = {
        {{"encrypt", "--key-file", key}, "fine\na\001b\n", "-:2: the password holds control characters\n"},
        {{"encrypt", "--key-file", key}, "tab\there\n", "-:1: the password holds control characters\n"},
        {{"encrypt", "--key-file", key, latin1}, "",
         m_dir + "/latin1.txt:1: the password is not UTF-8 text\nzeltcrypt: " + m_dir +
             "/latin1.txt is not UTF-8 text; save it as UTF-8: " + Utf8Advice(m_dir + "/latin1.txt", false) +
             " (or give --any-bytes for raw bytes)\n"},
    };
    for (const auto& c : cases) {
        const Outcome r = Run(c.args, c.input);
        EXPECT_EQ(r.status, 1) << c.input;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err + "zeltcrypt: 1 line(s) failed; nothing was written\n");
    }
    const Outcome raw = Run({"encrypt", "--key-file", key, "--any-bytes", latin1});
    EXPECT_EQ(raw.status, 0) << raw.err;
    EXPECT_EQ(raw.out, EncryptedText(Key, "caf\xe9") + NewLine);
    const Outcome back = Run({"decrypt", "--key-file", key, "--any-bytes"}, raw.out);
    EXPECT_EQ(back.out, "caf\xe9" + NewLine);
}

// check goes on past a file it cannot read, names it with its reason, and
// fails; the files it could read are reported line by line.
TEST_F(ToolTest, CheckReportsEveryFile)
{
    const std::string key = KeyFile("key", Key), texts = File("texts", TextsOf(Key, {"one"}));
    const Outcome r = Run({"check", "--key-file", key, m_dir + "/missing", texts});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, texts + ":1: ok" + NewLine);
    EXPECT_EQ(r.err, "zeltcrypt: " + m_dir + "/missing: No such file or directory\n");
}

// A name's control characters are shown escaped, so that no name can fake
// a message of its own; the message stays one line.
TEST_F(ToolTest, NamesAreShownWithTheirControlCharactersEscaped)
{
    const std::string key = KeyFile("key", Key);
    const Outcome r = Run({"encrypt", "--key-file", key, m_dir + "/bad\nname\x1b[31m"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("zeltcrypt: " + m_dir + "/bad\\nname\\x1B[31m: ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    const Outcome key16 = Run({"encrypt", "--key-file", m_dir + "/key\r"}, "pw\n");
    EXPECT_EQ(key16.err.rfind("zeltcrypt: " + m_dir + "/key\\r: ", 0), 0u) << key16.err;
}

// new-key: 16 characters of the Base64 alphabet (96 random bits), a line
// each time another; into a file that only its owner may read, which it
// never overwrites unasked.
TEST_F(ToolTest, NewKeyMakesAFreshKeyTextForItsOwnerAlone)
{
    const std::regex form("[A-Za-z0-9+/]{16}" + NewLine);
    const Outcome one = Run({"new-key"}), two = Run({"new-key"});
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_TRUE(std::regex_match(one.out, form)) << one.out;
    EXPECT_TRUE(std::regex_match(two.out, form)) << two.out;
    EXPECT_NE(one.out, two.out);
    // Its key id goes to standard error, so that the key text alone is kept.
    EXPECT_TRUE(std::regex_match(one.err, std::regex("zeltcrypt: key id [0-9a-f]{8}\n"))) << one.err;
    EXPECT_EQ(one.err, "zeltcrypt: key id " + Run({"key-id"}, "", {"ZELTCRYPT_KEY=" + one.out.substr(0, 16)}).out.substr(0, 8) + "\n");

    const std::string file = m_dir + "/app.key";
    const Outcome made = Run({"new-key", "-o", file});
    EXPECT_EQ(made.status, 0) << made.err;
    const std::string key = Slurp(file);
    EXPECT_TRUE(std::regex_match(key, form)) << key;
    EXPECT_FALSE(OthersMayRead(file));
    // The key file serves as it is, without a warning.
    const Outcome used = Run({"encrypt", "--key-file", file}, "pw\n");
    EXPECT_EQ(used.err, "");
    EXPECT_EQ(used.out, EncryptedText(key.substr(0, 16), "pw") + NewLine);

    const Outcome again = Run({"new-key", "-o", file});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "zeltcrypt: " + file + " exists; --force replaces it, and the key text it holds (rekey "
                         "the texts made with it first)\n");
    EXPECT_EQ(Slurp(file), key);
    const std::string shared = File("shared.key", "old key text\n", 0644);
    const Outcome forced = Run({"new-key", "--force", "-o", shared});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_TRUE(std::regex_match(Slurp(shared), form));
    EXPECT_FALSE(OthersMayRead(shared));  // a key is its owner's alone, replaced or new
    EXPECT_EQ(Run({"new-key", "--key-file", file}).status, 2);
}

// help new-key's examples, run as they stand (a comment in parentheses
// aside), make a key file that only its owner may read: no example leaves
// it to a shell's redirection.
TEST_F(ToolTest, NewKeyHelpExamplesMakeKeysForTheirOwnerAlone)
{
    const std::string help = Run({"help", "new-key"}).out;
    EXPECT_EQ(help.find('>'), std::string::npos) << help;
    int examples = 0;
    for (const auto& line : LinesOf(help)) {
        if (line.rfind("  zeltcrypt new-key", 0) != 0)
            continue;
        std::istringstream words(line.substr(line.find("new-key")));
        std::vector<std::string> args;
        for (std::string word; words >> word && word[0] != '(';)
            args.push_back(word == "app.key" ? m_dir + "/app.key" : word);
        const Outcome made = Run(args);
        EXPECT_EQ(made.status, 0) << line << ": " << made.err;
        EXPECT_FALSE(OthersMayRead(m_dir + "/app.key")) << line;
        ++examples;
    }
    EXPECT_GT(examples, 0) << help;
}

// Each command's help shows its own examples; the general help one of each.
TEST_F(ToolTest, HelpShowsTheCommandsOwnExamples)
{
    const std::string rekey = Run({"help", "rekey"}).out, general = Run({"help"}).out;
    EXPECT_NE(rekey.find("zeltcrypt rekey --key-file old.key --new-key-file new.key -o new.txt"), std::string::npos);
    EXPECT_EQ(rekey.find("zeltcrypt encrypt"), std::string::npos) << rekey;
    EXPECT_EQ(rekey.find("zeltcrypt check"), std::string::npos) << rekey;
    EXPECT_EQ(Run({"rekey", "--help"}).out, rekey);
    for (const char* example : {"zeltcrypt encrypt --key-file app.key passwords.txt > texts.txt",
                                "zeltcrypt rekey --key-file old.key --new-key-file new.key --in-place",
                                "zeltcrypt check --key-file app.key texts.txt", "zeltcrypt new-key -o app.key"})
        EXPECT_NE(general.find(example), std::string::npos) << example;
    EXPECT_EQ(general.find("-o new.txt"), std::string::npos);
    // -? asks for help as --help does; on Windows /? too.
    EXPECT_EQ(Run({"-?"}).out, Run({"--help"}).out);
    EXPECT_EQ(Run({"check", "-?"}).out, Run({"check", "--help"}).out);
#if defined(_WIN32)
    EXPECT_EQ(Run({"/?"}).out, Run({"--help"}).out);
    EXPECT_EQ(Run({"rekey", "/?"}).out, rekey);
#endif
}

#if defined(_WIN32)
// cmd.exe hands "*.txt" on as it stands: the tool expands it as MSVC's
// setargv would, in the order of the names, and names a pattern that
// matches nothing.
TEST_F(ToolTest, WildcardsAreExpandedOnWindows)
{
    const std::string key = KeyFile("key", Key);
    const std::string b = File("b.txt", TextsOf(Key, {"two"})), a = File("a.txt", TextsOf(Key, {"one"}));
    File("c.text", "not matched\n");
    const Outcome r = Run({"check", "--key-file", key, m_dir + "\\*.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, m_dir + "\\a.txt:1: ok\r\n" + m_dir + "\\b.txt:1: ok\r\n");
    const Outcome none = Run({"check", "--key-file", key, m_dir + "\\*.none"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "zeltcrypt: no file matches " + m_dir + "\\*.none\n");
}

// Windows' "Access is denied" in the words that say what to do: a file that
// another program holds open, and one marked read-only.
TEST_F(ToolTest, FilesInUseOrReadOnlyAreSaidToBeSo)
{
    const std::string key = KeyFile("key", Key), texts = File("texts", TextsOf(Key, {"one"}));
    const HANDLE held = CreateFileW(std::filesystem::u8path(texts).wstring().c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const Outcome inUse = Run({"decrypt", "--key-file", key, texts});
    CloseHandle(held);
    EXPECT_EQ(inUse.status, 1);
    EXPECT_EQ(inUse.err, "zeltcrypt: " + texts + ": the file is in use by another program\n");

    const std::string target = File("read-only", "old\n");
    ASSERT_TRUE(SetFileAttributesW(std::filesystem::u8path(target).wstring().c_str(), FILE_ATTRIBUTE_READONLY));
    const Outcome readOnly = Run({"encrypt", "--key-file", key, "-o", target}, "pw\n");
    SetFileAttributesW(std::filesystem::u8path(target).wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(readOnly.status, 1);
    EXPECT_EQ(readOnly.err, "zeltcrypt: " + target + ": the file is read-only (clear it with attrib -r, or in "
                            "Properties)\n");
    EXPECT_EQ(Slurp(target), "old\n");
}

// A folder and all in it, however deep: the C++ library's own calls reach
// no deeper than 260 characters here.
void RemoveTree(const std::wstring& folder)
{
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    for (BOOL more = search != INVALID_HANDLE_VALUE; more; more = FindNextFileW(search, &found)) {
        const std::wstring name = found.cFileName, path = folder + L"\\" + name;
        if (name == L"." || name == L"..")
            continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            RemoveTree(path);
        else
            DeleteFileW(path.c_str());
    }
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);
    RemoveDirectoryW(folder.c_str());
}

// The file is the file, whatever name reaches it: another letter case or a
// short 8.3 name rewrites it under its own name, and a replaced file keeps
// its Hidden and System marks.
TEST_F(ToolTest, ReplacedFilesKeepTheirNameAndMarks)
{
    const std::string texts = File("Texts of passwords.txt", TextsOf(Key, {"one"}));
    const std::wstring wide = std::filesystem::u8path(texts).wstring();
    ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    wchar_t shortName[MAX_PATH] = L"";
    std::vector<std::string> names = {m_dir + "\\TEXTS OF PASSWORDS.TXT"};
    if (GetShortPathNameW(wide.c_str(), shortName, MAX_PATH) && std::wstring(shortName) != wide)
        names.push_back(std::filesystem::path(shortName).u8string());
    const std::string keys[] = {KeyFile("key", Key), KeyFile("new", NewKey)};
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const Outcome r = Run({"rekey", "--key-file", keys[i % 2], "--new-key-file", keys[(i + 1) % 2], "--in-place",
                               names[i]});
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<std::string> listed;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir))
            if (entry.path().filename().u8string().find("exts") != std::string::npos)
                listed.push_back(entry.path().filename().u8string());
        EXPECT_EQ(listed, std::vector<std::string>{"Texts of passwords.txt"});
        EXPECT_EQ(Slurp(texts), TextsOf(i % 2 ? Key : NewKey, {"one"}));
        EXPECT_EQ(GetFileAttributesW(wide.c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
                  static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    }
}

// Paths longer than Windows' old 260 characters, and names too long for a
// suffix, are written like any; the names of devices are no key files.
TEST_F(ToolTest, LongPathsWorkAndDevicesAreNoKeyFiles)
{
    const std::string key = KeyFile("key", Key);
    std::string folder = m_dir;
    for (int i = 0; i < 6; ++i) {
        folder += "\\" + std::string(50, static_cast<char>('a' + i));
        std::filesystem::create_directory(std::filesystem::u8path(folder));
    }
    for (const std::string& name : {folder + "\\texts", folder + "\\" + std::string(250, 'n')}) {
        const Outcome r = Run({"encrypt", "--key-file", key, "-o", name}, "pw\n");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Run({"decrypt", "--key-file", key, name}).out, "pw" + NewLine) << name.size();
    }
    RemoveTree(L"\\\\?\\" + std::filesystem::u8path(m_dir + "\\" + std::string(50, 'a')).wstring());
    // Every spelling Windows takes for a device: a trailing colon, an
    // extension, any case, trailing dots and spaces, the device namespace.
    // None is read as a key file, waited on, or written as an output.
    for (const std::string device : {"AUX", "com1", "C:\\folder\\NUL.txt", "NUL:", "nul.txt:", "COM1:", "AUX:",
                                     "Aux .", "con.txt. ", "\\\\.\\COM1", "//./nul", "C:nul"}) {
        const Outcome r = Run({"encrypt", "--key-file", device}, "pw\n");
        EXPECT_EQ(r.status, 1) << device;
        EXPECT_EQ(r.err, "zeltcrypt: " + device + ": the name of a device, not of a file\n");
        const Outcome out = Run({"encrypt", "--key-file", key, "-o", device}, "pw\n");
        EXPECT_EQ(out.status, 1) << device;
        EXPECT_EQ(out.err, "zeltcrypt: " + device + ": the name of a device, not of a file\n");
    }
}
#endif
