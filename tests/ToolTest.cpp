// The command-line tool, driven through the built executable: batches,
// key sources, inputs, outputs, wrong keys and messages.
#include "ToolHarness.h"

#include "zeltcrypt/zeltcrypt.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

using namespace tool_harness;

namespace {

// Every line the tool writes to standard error names itself or the line.
bool AllPrefixed(const std::string& err)
{
    // A line passes when it starts with the tool's name or with a source and line number, such as
    // "-:2: "; an empty text has no lines and passes too.
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("zeltcrypt: ", 0) != 0 && !std::regex_search(line, std::regex("^[^:]+:[0-9]+: ")))
            return false;
    return true;
}

}  // namespace

// The expected texts come from the library linked into the test, so the tool is held to the same
// answers whichever way the key and the passwords reach it.
TEST_F(ToolTest, RoundTripsWithKeyFileOrEnvironment)
{
    // Five lines at the edges: a plain one, spaces in front and inside, an empty line, 24 bytes
    // (25 are refused in another test) and UTF-8 beyond ASCII.
    const std::string passwords = "hunter2\n in side\n\n" + std::string(24, 'z') + "\n\xc3\xa9t\xc3\xa9\n";
    std::string expected;
    for (const char* p : {"hunter2", " in side", "", "zzzzzzzzzzzzzzzzzzzzzzzz", "\xc3\xa9t\xc3\xa9"})
        expected += LibraryText(Key, p) + "\n";
    const std::string key = KeyFile("key", Key + "\n");
    const Outcome byFile = Run({"encrypt", "--key-file", key}, passwords);
    EXPECT_EQ(byFile.status, 0) << byFile.err;
    EXPECT_EQ(byFile.out, expected);
    EXPECT_EQ(byFile.err, "");
    const Outcome byEnvironment = Run({"encrypt", File("passwords", passwords)}, "", {"ZELTCRYPT_KEY=" + Key});
    EXPECT_EQ(byEnvironment.out, expected);
    // "-" names standard input among files.
    const Outcome back = Run({"decrypt", "--key-file", key, "-"}, expected);
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(back.out, passwords);
}

TEST_F(ToolTest, RekeyReencryptsUnderTheNewKey)
{
    const std::string texts = LibraryText(Key, "one") + "\n" + LibraryText(Key, "two") + "\n";
    // The new key file ends in CRLF and the old one in LF; neither ending may become part of the
    // key, or the texts would differ from those under NewKey.
    const struct { std::vector<std::string> args, environment; } ways[] = {
        {{"rekey", "--key-file", KeyFile("old", Key + "\n"), "--new-key-file", KeyFile("new", NewKey + "\r\n")}, {}},
        {{"rekey"}, {"ZELTCRYPT_KEY=" + Key, "ZELTCRYPT_NEW_KEY=" + NewKey}},
    };
    for (const auto& way : ways) {
        const Outcome r = Run(way.args, texts, way.environment);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, LibraryText(NewKey, "one") + "\n" + LibraryText(NewKey, "two") + "\n");
    }
}

// One bad line fails the batch: status 1, an empty standard output, and the good lines before it
// are not written either.
TEST_F(ToolTest, BatchWithABadLineWritesNothingAndNamesTheLine)
{
    const std::string key = KeyFile("key", Key);
    const std::string summary = "zeltcrypt: 1 line(s) failed; nothing was written\n";
    struct Case { std::vector<std::string> args; std::string input, err; } cases[] = {
        {{"encrypt", "--key-file", key}, "ok\n" + std::string(25, 'x') + "\nok\n",
         "-:2: password is longer than 24 bytes\n"},
        {{"encrypt", "--key-file", key, File("a", "fine\n"), File("b", "fine\n\n" + std::string(30, 'y'))}, "",
         m_dir + "/b:3: password is longer than 24 bytes\n"},
        {{"decrypt", "--key-file", key}, LibraryText(Key, "ok") + "\n" + std::string(ZELTCRYPT_TEXT_MAX + 1, 'A') + "\n",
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

TEST_F(ToolTest, KeyTextsAreRefusedOrWarnedAbout)
{
    const std::string passwords = File("passwords", "pw\n");
    // A variable that is set but empty is refused as an empty key, unlike an unset one, which
    // counts as no key given. Status 2 marks a contradiction in the arguments, status 1 a key that
    // cannot be read or used. The length 17 takes in the text on both sides of the zero byte.
    struct Case { std::vector<std::string> args; std::vector<std::string> environment; int status; std::string err; } cases[] = {
        {{"--key-file", KeyFile("empty", "")}, {}, 1, "zeltcrypt: the key text is empty\n"},
        {{"--key-file", KeyFile("newline", "\n")}, {}, 1, "zeltcrypt: the key text is empty\n"},
        {{}, {"ZELTCRYPT_KEY="}, 1, "zeltcrypt: the key text is empty\n"},
        {{"--key-file", KeyFile("nul", std::string("half\0key text ok\n", 17))}, {}, 1,
         "zeltcrypt: the key file " + m_dir + "/nul holds a zero byte in its first line\n"},
        {{"--key-file", KeyFile("long", std::string(ZELTCRYPT_KEY_TEXT_MAX + 1, 'k'))}, {}, 1,
         "zeltcrypt: the key text is longer than 32 bytes\n"},
        {{"--key-file", passwords}, {}, 2,
         "zeltcrypt: the key file " + passwords + " is also an input (" + passwords + "); give them apart\n"},
        {{"--key-file", m_dir + "/missing"}, {}, 1, "zeltcrypt: " + m_dir + "/missing: No such file or directory\n"},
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
    // The key file standing for standard input, which is also being read.
    const Outcome both = Run({"encrypt", "--key-file", "/dev/stdin"}, "pw\n");
    EXPECT_EQ(both.status, 2);
    EXPECT_EQ(both.err, "zeltcrypt: the key file /dev/stdin is also an input (-); give them apart\n");

    // Warnings, and the same line rules for a file and a variable.
    const std::string bom = "\xEF\xBB\xBF" + Key;
    // The key field tells which bytes must count. A byte order mark stays in and makes 27 bytes of
    // the 24-byte key; the 5 bytes of "short" exclude its CRLF; a variable loses its trailing
    // carriage return and its second line without a warning.
    struct Warning { std::vector<std::string> args; std::vector<std::string> environment; std::string key, err; } warnings[] = {
        {{"--key-file", File("shared", Key + "\n", 0644)}, {}, Key,
         "zeltcrypt: warning: the key file " + m_dir + "/shared can be read by others (mode 0644); chmod 600 it\n"},
        {{"--key-file", KeyFile("bom", bom + "\n")}, {}, bom,
         "zeltcrypt: warning: the key file " + m_dir + "/bom starts with a UTF-8 byte order mark; its 3 bytes are part of the key text\n"},
        {{"--key-file", KeyFile("short", "short\r\n")}, {}, "short",
         "zeltcrypt: warning: the key text has 5 bytes; the key is filled with zero bytes to 16\n"},
        {{}, {"ZELTCRYPT_KEY=" + Key + "\r"}, Key, ""},
        {{}, {"ZELTCRYPT_KEY=" + Key + "\nsecond line"}, Key, ""},
    };
    for (const auto& w : warnings) {
        std::vector<std::string> args = {"encrypt"};
        args.insert(args.end(), w.args.begin(), w.args.end());
        args.push_back(passwords);
        const Outcome r = Run(args, "", w.environment);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, LibraryText(w.key, "pw") + "\n");
        EXPECT_EQ(r.err, w.err);
    }
}

TEST_F(ToolTest, ReadErrorsNameTheFileAndTheReason)
{
    const std::string key = KeyFile("key", Key);
    const std::string unreadable = File("unreadable", "pw\n", 0000);
    // A folder can be opened but not read, so the error must also be caught at the read. As
    // standard input it has no path, and the message says so in words.
    struct Case { std::vector<std::string> args; RunOptions options; std::string err; } cases[] = {
        {{m_dir}, {}, m_dir + ": Is a directory"},
        {{m_dir + "/missing"}, {}, m_dir + "/missing: No such file or directory"},
        {{}, [&] { RunOptions o; o.stdinPath = m_dir; return o; }(), "standard input: Is a directory"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"encrypt", "--key-file", key};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome r = Run(args, c.options);
        EXPECT_EQ(r.status, 1) << c.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "zeltcrypt: " + c.err + "\n");
    }
    // Modes bind root only through another user.
    RunOptions nobody;
    // When the tests run as root, Launch drops to another user here; otherwise the option changes
    // nothing, and mode 0000 already shuts the owner out.
    nobody.asNobody = true;
    // The dropped user must be able to read the key, or the run would fail there instead. Mode
    // 0644 brings the warning about a shared key file, which is why the message is searched for
    // and not compared whole.
    chmod(key.c_str(), 0644);
    const Outcome denied = Run({"encrypt", "--key-file", key, unreadable}, nobody);
    EXPECT_EQ(denied.status, 1);
    EXPECT_NE(denied.err.find("zeltcrypt: " + unreadable + ": Permission denied\n"), std::string::npos)
        << denied.err;
}

TEST_F(ToolTest, WriteErrorsAreFailures)
{
    RunOptions full;
    full.input = "pw\n";
    // /dev/full accepts the open and fails writes for lack of space, so the error appears when the
    // output is written.
    full.stdoutPath = "/dev/full";
    const Outcome r = Run({"encrypt", "--key-file", KeyFile("key", Key)}, full);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zeltcrypt: standard output: No space left on device\n");
    RunOptions limited;
    // Each password becomes a 12-character text and a newline: 10 times 13 makes 130 bytes, past
    // the limit of 100. A write beyond the limit raises SIGXFSZ, whose default ends the process,
    // so the status 1 below also shows that the tool outlives that signal.
    limited.input = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n";  // 130 bytes of texts
    limited.fileSizeLimit = 100;                          // the message still fits
    const Outcome big = Run({"encrypt", "--key-file", KeyFile("key", Key), "-o", m_dir + "/big"}, limited);
    EXPECT_EQ(big.status, 1);
    EXPECT_EQ(big.err, "zeltcrypt: " + m_dir + "/big: File too large\n");
    // The part that fitted under the limit must not stay behind as an output file.
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/big"));
    const Outcome intoFolder = Run({"encrypt", "--key-file", KeyFile("key", Key), "-o", m_dir + "/no/such"}, "pw\n");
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
    // The target itself has no dot in its name, so a match is a leftover beside it.
    for (const auto& entry : std::filesystem::directory_iterator(m_dir))
        EXPECT_EQ(entry.path().filename().string().rfind("target.", 0), std::string::npos) << entry.path();
    // A whole batch replaces it.
    EXPECT_EQ(Run({"encrypt", "--key-file", key, "-o", target}, "pw\n").status, 0);
    EXPECT_EQ(Slurp(target), LibraryText(Key, "pw") + "\n");
    // Passwords land in a file that only its owner may read.
    const std::string passwords = m_dir + "/passwords";
    EXPECT_EQ(Run({"decrypt", "--key-file", key, "-o", passwords, target}).status, 0);
    EXPECT_EQ(Slurp(passwords), "pw\n");
    EXPECT_EQ(ModeOf(passwords), 0600);
    // The output is never an input, except through rekey --in-place.
    const Outcome over = Run({"encrypt", "--key-file", key, "-o", passwords, passwords});
    EXPECT_EQ(over.status, 2);
    EXPECT_EQ(Slurp(passwords), "pw\n");
}

TEST_F(ToolTest, RekeyInPlaceKeepsModesAndChangesNothingOnFailure)
{
    const std::string key = KeyFile("key", Key), newKey = KeyFile("new", NewKey);
    // The two modes differ from each other and from 0644 and 0600, so a rewrite that used one of
    // those fixed modes would show.
    const std::string a = File("a", LibraryText(Key, "one") + "\n", 0640);
    const std::string b = File("b", LibraryText(Key, "two") + "\n", 0604);
    const std::string bad = File("bad", LibraryText("not the key text", "three") + "\n", 0644);
    // The good file comes first: a tool that replaced files one at a time would already have
    // rewritten it when the bad one fails.
    const Outcome failing = Run({"rekey", "--key-file", key, "--new-key-file", newKey, "--in-place", a, bad});
    EXPECT_EQ(failing.status, 1);
    EXPECT_EQ(Slurp(a), LibraryText(Key, "one") + "\n");
    const Outcome r = Run({"rekey", "--key-file", key, "--new-key-file", newKey, "--in-place", a, b});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Slurp(a), LibraryText(NewKey, "one") + "\n");
    EXPECT_EQ(Slurp(b), LibraryText(NewKey, "two") + "\n");
    EXPECT_EQ(ModeOf(a), 0640);
    EXPECT_EQ(ModeOf(b), 0604);
}

// Decryption has no check of the key itself: under a wrong one the library still answers
// ZELTCRYPT_OK with other bytes. The tool has to notice from the content.
TEST_F(ToolTest, WrongKeysAndDamagedTextsAreCaught)
{
    const std::string key = KeyFile("key", Key), wrong = KeyFile("wrong", "not the key text");
    // Under a wrong key the bytes are random; the first text whose result
    // holds a control character but no line break (a line break fails the
    // line outright).
    std::string texts;
    // The library itself finds the sample. Key texts and passwords are constant, so each run of
    // the test ends on the same text.
    for (int i = 0; texts.empty(); ++i) {
        const std::string text = LibraryText(Key, "password number " + std::to_string(i));
        char out[ZELTCRYPT_OUT_SIZE];
        ASSERT_EQ(DecryptPassword("not the key text", text.c_str(), out, sizeof out), ZELTCRYPT_OK);
        const std::string result = out;
        // A control character here is 1 to 0x1f. Where char is signed, bytes from 0x80 up are
        // negative, and c > 0 keeps them out.
        if (result.find_first_of("\r\n") == std::string::npos &&
            std::any_of(result.begin(), result.end(), [](char c) { return c > 0 && c < 0x20; }))
            texts = text + "\n";
    }
    // decrypt hands the doubtful result over with a warning and status 0, while rekey below
    // refuses the same text, where a wrong result would be encrypted again unseen.
    const Outcome decrypted = Run({"decrypt", "--key-file", wrong}, texts);
    EXPECT_EQ(decrypted.status, 0);
    EXPECT_NE(decrypted.err.find("warning: the result"), std::string::npos) << decrypted.err;
    EXPECT_NE(decrypted.err.find("is the key text right?"), std::string::npos);

    const Outcome rekeyed = Run({"rekey", "--key-file", wrong, "--new-key-file", KeyFile("new", NewKey)}, texts);
    EXPECT_EQ(rekeyed.status, 1);
    EXPECT_EQ(rekeyed.out, "");
    EXPECT_NE(rekeyed.err.find("is the old key text right?"), std::string::npos) << rekeyed.err;

    // The two files differ in name and hold the same text, so the comparison must be of the key
    // texts.
    const Outcome same = Run({"rekey", "--key-file", key, "--new-key-file", KeyFile("same", Key)}, texts);
    EXPECT_EQ(same.status, 1);
    EXPECT_EQ(same.err, "zeltcrypt: the new key text is the old one; rekey would change nothing\n");

    // check reports every line and shows no password.
    const std::string checked = LibraryText(Key, "secret one") + "\nQUJD\n" + LibraryText("not the key text", "x") + "\n";
    // The fourth line is the text of an empty password, which counts as ok. Lines that are not ok
    // make the status 1, but the lines after them are still reported.
    const Outcome report = Run({"check", "--key-file", key}, checked + LibraryText(Key, "") + "\n");
    EXPECT_EQ(report.status, 1);
    std::istringstream lines(report.out);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "-:1: ok");
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "-:2: not canonical: no encryptor wrote this text");
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line.rfind("-:3: does not decrypt to a printable password", 0), 0u) << line;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "-:4: ok");
    // The first line decrypts to "secret one", so a report that showed its password would be
    // caught here.
    EXPECT_EQ(report.out.find("secret"), std::string::npos);
    EXPECT_EQ(Run({"check", "--key-file", key}, LibraryText(Key, "fine") + "\n").status, 0);
}

TEST_F(ToolTest, WarnsAboutTrailingSpacesAndTextsNoEncryptorWrote)
{
    const std::string key = KeyFile("key", Key);
    // Trailing spaces are warned about and still encrypted, so the status is 0; the plain first
    // line draws no message.
    const Outcome spaces = Run({"encrypt", "--key-file", key}, "fine\ntrailing \n");
    EXPECT_EQ(spaces.status, 0);
    EXPECT_EQ(spaces.err, "-:2: warning: the password ends in spaces; they will not come back on decryption\n");

    // The last character before "=" carries 2 bits that fill no byte; set
    // one, and the text decodes to the same bytes but is not what was written.
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::string canonical = LibraryText(Key, "12345678");
    std::string lowBits = canonical;
    // The text is 12 characters long: 11 carry 66 bits for 8 bytes, or 64 bits, and index 10 is
    // the last of them. Its spare bits are 0 in a canonical text, so its place in the alphabet is
    // a multiple of 4, and | 1 moves it by one, say from I (8) to J (9).
    lowBits[10] = alphabet[alphabet.find(canonical[10]) | 1];
    // Besides the changed low bit: a text of 4 characters, one with an extra "=", a character
    // outside the alphabet, and a space inside.
    const std::string texts[] = {"QUJD", canonical + "=", lowBits, "AAAAAAAAAAA!", "AAAAAAAA AAA="};
    for (const auto& text : texts) {
        const Outcome r = Run({"decrypt", "--key-file", key}, text + "\n");
        EXPECT_NE(r.err.find("-:1: warning: no encryptor wrote this text"), std::string::npos) << text;
    }
    // The control run: texts the library wrote draw no warning, and an empty password gives an
    // empty line.
    const Outcome clean = Run({"decrypt", "--key-file", key}, canonical + "\n" + LibraryText(Key, "") + "\n");
    EXPECT_EQ(clean.err, "");
    EXPECT_EQ(clean.out, "12345678\n\n");
}

// Windows files read right: CRLF lines give CRLF lines (also through
// rekey --in-place), a UTF-8 byte order mark is no part of the first line,
// and a UTF-16 file is refused with what to do.
TEST_F(ToolTest, WindowsFilesReadRight)
{
    const std::string key = KeyFile("key", Key + "\r\n");
    const Outcome r = Run({"encrypt", "--key-file", key}, "one\r\ntwo\r\n");
    EXPECT_EQ(r.out, LibraryText(Key, "one") + "\r\n" + LibraryText(Key, "two") + "\r\n");
    const Outcome back = Run({"decrypt", "--key-file", key}, LibraryText(Key, "one") + "\r\n");
    EXPECT_EQ(back.out, "one\r\n");
    // The first line ends in CRLF and the second has no ending; after the rewrite both end in
    // CRLF.
    const std::string texts = File("texts", LibraryText(Key, "one") + "\r\n" + LibraryText(Key, "two"));
    ASSERT_EQ(Run({"rekey", "--key-file", key, "--new-key-file", KeyFile("new", NewKey), "--in-place", texts}).status, 0);
    EXPECT_EQ(Slurp(texts), LibraryText(NewKey, "one") + "\r\n" + LibraryText(NewKey, "two") + "\r\n");

    // In an input the mark is dropped with a warning; in a key file, tested above, its 3 bytes
    // stay part of the key.
    const Outcome marked = Run({"encrypt", "--key-file", key}, "\xEF\xBB\xBFone\n");
    EXPECT_EQ(marked.out, LibraryText(Key, "one") + "\n");
    EXPECT_EQ(marked.err, "zeltcrypt: warning: standard input starts with a UTF-8 byte order mark; it is no part "
                          "of the first line\n");
    const Outcome markedTexts = Run({"decrypt", "--key-file", key}, "\xEF\xBB\xBF" + LibraryText(Key, "one") + "\n");
    EXPECT_EQ(markedTexts.out, "one\n");
    // Little-endian and big-endian samples. The lengths are spelled out because a plain literal
    // would end at the first zero byte: 2 bytes of mark and 5 characters of 2 bytes make 12, 2 and
    // 3 times 2 make 8.
    for (const std::string& utf16 : {std::string("\xFF\xFEo\0n\0e\0\r\0\n\0", 12), std::string("\xFE\xFF\0o\0n\0e", 8)}) {
        const Outcome refused = Run({"encrypt", "--key-file", key}, utf16);
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.out, "");
        EXPECT_NE(refused.err.find("standard input is UTF-16 text"), std::string::npos) << refused.err;
        EXPECT_NE(refused.err.find("save it as UTF-8"), std::string::npos);
    }
}

// Run passes an empty environment, so a key set in the tester's own shell cannot turn a
// missing-key case into a success.
TEST_F(ToolTest, UsageErrorsExitWithTwoAndSayWhy)
{
    const std::string key = KeyFile("key", Key);
    // A bare encrypt reaches the terminal message since Launch starts the tool in a session
    // without one. --key is not taken for a short form of --key-file, and an option that belongs
    // to another command is refused.
    struct Case { std::vector<std::string> args; std::string says; } cases[] = {
        {{}, "zeltcrypt: no command given; the commands are encrypt, decrypt, rekey, check and help"},
        {{"frobnicate"}, "zeltcrypt: unknown command 'frobnicate'; the commands are encrypt, decrypt, rekey, check and help"},
        {{"help", "frobnicate"}, "zeltcrypt: unknown command 'frobnicate'"},
        {{"encrypt", "--key", "secret"}, "zeltcrypt: unexpected argument: --key"},
        {{"encrypt", "--new-key-file", key}, "zeltcrypt: unexpected argument: --new-key-file"},
        {{"encrypt"}, "zeltcrypt: there is no terminal to ask on\nzeltcrypt: no key text: give --key-file or set ZELTCRYPT_KEY"},
        {{"rekey", "--key-file", key}, "zeltcrypt: no key text: give --new-key-file or set ZELTCRYPT_NEW_KEY"},
        {{"rekey", "--key-file", key, "--in-place"}, "zeltcrypt: --in-place needs the files to rewrite"},
        {{"check", "-o", "x"}, "zeltcrypt: unexpected argument: -o"},
    };
    for (const auto& c : cases) {
        const Outcome r = Run(c.args);
        EXPECT_EQ(r.status, 2) << ::testing::PrintToString(c.args) << r.err;
        EXPECT_EQ(r.out, "");
        // Searched for, not compared whole, so further lines may follow; AllPrefixed then holds
        // those to the same form.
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
    // The help fits 80 columns, names files FILE, and reads the same asked
    // either way; every message is the tool's own, lower case after its name.
    for (const char* command : {"encrypt", "decrypt", "rekey", "check"}) {
        const std::string help = Run({command, "--help"}).out;
        EXPECT_EQ(Run({"help", command}).out, help) << command;
        EXPECT_NE(help.find("Usage: zeltcrypt "), std::string::npos);
        EXPECT_NE(help.find("--key-file FILE"), std::string::npos);
        EXPECT_EQ(help.find("TEXT"), std::string::npos) << command;
        std::istringstream lines(help + Run({"--help"}).out);
        for (std::string line; std::getline(lines, line);)
            EXPECT_LE(line.size(), 80u) << line;
    }
    for (const auto& c : cases)
        EXPECT_FALSE(std::regex_search(Run(c.args).err, std::regex("zeltcrypt: [A-Z]"))) << c.says;
    EXPECT_EQ(Run({"--version"}).out, "zeltcrypt " ZELTCRYPT_VERSION_STRING "\n");
}

// Memory stays a small multiple of the input: the batch keeps one input's
// bytes and the output, not a string per line.
TEST_F(ToolTest, LargeBatchesTakeMemoryInProportion)
{
#if ZELTCRYPT_SANITIZED
    GTEST_SKIP() << "sanitizer builds measure the sanitizer's memory";
#endif
    std::string passwords;
    // Builds 8 MiB of lines. The number in a line is the size so far, so no two are alike, and the
    // longest, "password " and 7 digits, has 16 bytes, within the limit of 24.
    while (passwords.size() < (8u << 20))
        passwords += "password " + std::to_string(passwords.size()) + "\n";
    const std::string input = File("large", passwords);
    // The run on one short line measures what the tool takes for itself; subtracting it leaves the
    // cost of the batch.
    const Outcome small = Run({"encrypt", "--key-file", KeyFile("key", Key), "-o", m_dir + "/small.out"}, "pw\n");
    const Outcome large = Run({"encrypt", "--key-file", KeyFile("key", Key), "-o", m_dir + "/large.out", input});
    ASSERT_EQ(large.status, 0) << large.err;
    const long inputKb = static_cast<long>(passwords.size() / 1024);
    EXPECT_LT(large.maxResidentKb - small.maxResidentKb, 5 * inputKb)
        << "input " << inputKb << " KiB";
}

// What --help lists, the manual page describes.
TEST_F(ToolTest, ManualPageCoversEveryCommandAndOption)
{
    std::ifstream page(ZELTCRYPT_MANUAL);
    const std::string manual(std::istreambuf_iterator<char>(page), {});
    ASSERT_FALSE(manual.empty());
    std::string help;
    for (const char* command : {"encrypt", "decrypt", "rekey", "check"})
        help += Run({"help", command}).out;
    // Matches a long option whole, inner hyphens included, such as --new-key-file. An option named
    // in several helps is simply looked up again.
    const std::regex option("--[a-z][a-z-]+");
    for (auto it = std::sregex_iterator(help.begin(), help.end(), option); it != std::sregex_iterator(); ++it) {
        // The page's source writes a hyphen in an option as \-, so --key-file is looked up as
        // \-\-key\-file.
        std::string escaped;
        for (char c : it->str())
            escaped += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_NE(manual.find(escaped), std::string::npos) << it->str();
    }
    for (const char* text : {"ZELTCRYPT_KEY", "ZELTCRYPT_NEW_KEY", ".B check", ".B rekey", "EXIT STATUS"})
        EXPECT_NE(manual.find(text), std::string::npos) << text;
}
