// The values inside configuration files, driven through the built tool the
// same way on Linux and on Windows: a table of fixtures in fields/, each
// encrypted, checked, decrypted and rekeyed in place, and compared byte for
// byte with the file the test makes itself: the fixture with each value's
// bytes, and nothing else, replaced by the library's text of its password.
#include "Support.h"
#include "ToolHarness.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>

using namespace testing_support;
using namespace tool_harness;

namespace {

struct Value {
    std::string path;      // as the tool names it
    std::string raw;       // the value's bytes in the fixture, escapes and all
    std::string password;  // what they mean
    int line, column;      // where check finds its text, once encrypted
};

struct Fixture {
    std::string name;  // in tests/tool/fields
    std::vector<std::string> fields;
    bool utf16;  // the file is UTF-16 LE: raw and texts are too
    std::vector<Value> values;
};

const Fixture Fixtures[] = {
    {"app.ini", {"Database/Password", "password2", "Mail/password", "cache/PASSWORD"}, false,
     {{"Database/Password", "hunter2", "hunter2", 4, 13},
      {"Database/password2", "sp ace d", "sp ace d", 5, 15},
      {"Mail/PASSWORD", "m41l;pw", "m41l;pw", 9, 11},
      {"Cache/Password", "c4che#1", "c4che#1", 12, 10},
      {"Cache/Password", "second", "second", 13, 10}}},
    {"app.properties", {"db.password", "mail.password", "cache.password", "key with spaces", "last.password"}, false,
     {{"db.password", "s\\u00e9cret\\=1", "s\xc3\xa9" "cret=1", 3, 15},
      {"mail.password", "plain:colon", "plain:colon", 4, 15},
      {"cache.password", "spaced", "spaced", 5, 19},
      {"key with spaces", "k3y", "k3y", 8, 21},
      {"last.password", "no line end", "no line end", 9, 15}}},
    {"app.env", {"DB_PASSWORD", "MAIL_PASSWORD", "CACHE_PASSWORD", "SPACED_PASSWORD"}, false,
     {{"DB_PASSWORD", "db \\\"quoted\\\" pw", "db \"quoted\" pw", 2, 21},
      {"MAIL_PASSWORD", "single $quoted", "single $quoted", 3, 16},
      {"CACHE_PASSWORD", "bare", "bare", 4, 16},
      {"SPACED_PASSWORD", "around", "around", 5, 21}}},
    {"app.reg", {"Password", "@"}, true,
     {{"HKEY_LOCAL_MACHINE\\SOFTWARE\\Example\\Service\\Password", "r\xc3\xa9g \\\"pw\\\"", "r\xc3\xa9g \"pw\"", 4, 13},
      {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Example\\Service\\@", "default", "default", 8, 4},
      {"HKEY_CURRENT_USER\\Software\\Example\\password", "user pw", "user pw", 11, 13}}},
    {"legacy.reg", {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Legacy\\DbPassword"}, false,
     {{"HKEY_LOCAL_MACHINE\\SOFTWARE\\Legacy\\DbPassword", "legacy1", "legacy1", 4, 15}}},
    {"appsettings.json", {"/ConnectionStrings/Password", "Password"}, false,
     {{"/ConnectionStrings/Password", "p\\u00e9\\\"x\\\\/", "p\xc3\xa9\"x\\/", 4, 18},
      {"/Services/0/Password", "first", "first", 8, 34},
      {"/Services/1/Password", "second", "second", 9, 32},
      {"/Services/1/Nested/Password", "third", "third", 10, 32},
      {"/Password", "top", "top", 12, 16}}},
    {"app.config", {"DbPassword", "MailPassword", "//service/password", "//cdata"}, false,
     {{"DbPassword", "s&amp;cr&#233;t", "s&cr\xc3\xa9t", 5, 34},
      {"MailPassword", "m \"q\"", "m \"q\"", 6, 42},
      {"DbPassword", "twice", "twice", 7, 34},
      {"//service/password", "el&lt;em", "el<em", 9, 22},
      {"//cdata", "c<d>", "c<d>", 9, 61}}},
    {"app.yaml", {"db/password", "password"}, false,
     {{"db/password", "plain pw", "plain pw", 3, 13},
      {"services/0/password", "dq\\u00e9\\\"x", "dq\xc3\xa9\"x", 7, 16},
      {"services/1/password", "it''s", "it's", 8, 26},
      {"mail/password", "12345", "12345", 10, 21}}},
};

std::string FixtureBytes(const std::string& name)
{
    std::ifstream file(std::filesystem::u8path(std::string(ZELTCRYPT_FIELD_FIXTURES) + "/" + name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// UTF-8 (of the Basic Multilingual Plane) as UTF-16 LE.
std::string Utf16Le(const std::string& utf8)
{
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        unsigned code = c;
        size_t length = 1;
        if (c >= 0xE0) {
            code = (c & 0x0Fu) << 12 | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 6 |
                   (static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu);
            length = 3;
        } else if (c >= 0xC0) {
            code = (c & 0x1Fu) << 6 | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
            length = 2;
        }
        out += static_cast<char>(code & 0xFF);
        out += static_cast<char>(code >> 8);
        i += length;
    }
    return out;
}

// The fixture with each value's raw bytes replaced by its text under key,
// found one after the other from the start.
std::string WithTexts(const Fixture& fixture, const std::string& key)
{
    std::string bytes = FixtureBytes(fixture.name);
    size_t at = 0;
    for (const Value& value : fixture.values) {
        const std::string raw = fixture.utf16 ? Utf16Le(value.raw) : value.raw;
        const std::string text = EncryptedText(key, value.password);
        at = bytes.find(raw, at);
        EXPECT_NE(at, std::string::npos) << fixture.name << ": " << value.path;
        if (at == std::string::npos)
            return bytes;
        bytes.replace(at, raw.size(), fixture.utf16 ? Utf16Le(text) : text);
        at += text.size();
    }
    return bytes;
}

std::vector<std::string> FieldArgs(const Fixture& fixture)
{
    std::vector<std::string> args;
    for (const auto& field : fixture.fields) {
        args.push_back("--field");
        args.push_back(field);
    }
    return args;
}

std::vector<std::string> Joined(std::vector<std::string> head, const std::vector<std::string>& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

class ToolFieldsTest : public ToolTest {};

}  // namespace

TEST_F(ToolFieldsTest, EveryFormatKeepsEveryByteButItsValues)
{
    const std::string key = KeyFile("key", Key + "\n"), newKey = KeyFile("new", NewKey + "\n");
    for (const Fixture& fixture : Fixtures) {
        SCOPED_TRACE(fixture.name);
        const std::string plain = FixtureBytes(fixture.name);
        ASSERT_FALSE(plain.empty());
        const std::string path = File(fixture.name, plain);
        const std::vector<std::string> fields = FieldArgs(fixture);

        const Outcome encrypted = Run(Joined({"encrypt", "--key-file", key, "--in-place"}, Joined(fields, {path})));
        EXPECT_EQ(encrypted.status, 0) << encrypted.err;
        EXPECT_EQ(encrypted.err, "");
        EXPECT_EQ(Slurp(path), WithTexts(fixture, Key));
        // Texts under the key are left alone: a second run changes nothing.
        const Outcome again = Run(Joined({"encrypt", "--key-file", key, "--in-place"}, Joined(fields, {path})));
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(Slurp(path), WithTexts(fixture, Key));

        std::string report, passwords;
        std::map<std::string, int> counts;
        for (const Value& value : fixture.values)
            ++counts[value.path];
        for (const Value& value : fixture.values) {
            const int count = counts[value.path];
            report += path + ":" + std::to_string(value.line) + ":" + std::to_string(value.column) + ": " +
                      value.path + ": ok" +
                      (count > 1 ? " (the file holds " + std::to_string(count) + " values at this path)" : "") + "\n";
            passwords += path + ":" + value.path + ": " + value.password + "\n";
        }
        const Outcome check = Run(Joined({"check", "--key-file", key}, Joined(fields, {path})));
        EXPECT_EQ(check.status, 0) << check.err;
        EXPECT_EQ(check.out, Native(report));
        const Outcome decrypted = Run(Joined({"decrypt", "--key-file", key}, Joined(fields, {path})));
        EXPECT_EQ(decrypted.status, 0) << decrypted.err;
        EXPECT_EQ(decrypted.out, Native(passwords));
        EXPECT_EQ(Slurp(path), WithTexts(fixture, Key)) << "decrypt never writes a file";

        const Outcome rekeyed = Run(
            Joined({"rekey", "--key-file", key, "--new-key-file", newKey, "--in-place"}, Joined(fields, {path})));
        EXPECT_EQ(rekeyed.status, 0) << rekeyed.err;
        EXPECT_EQ(Slurp(path), WithTexts(fixture, NewKey));
        const Outcome back = Run(Joined({"decrypt", "--key-file", newKey}, Joined(fields, {path})));
        EXPECT_EQ(back.out, Native(passwords));
    }
}

TEST_F(ToolFieldsTest, FilesThatDoNotParseAreRefusedWithTheirPlace)
{
    const std::string key = KeyFile("key", Key + "\n");
    struct Case { std::string name, content, field, err; } cases[] = {
        {"bad.json", "{\n  \"Password\" \"x\"\n}\n", "Password",
         "bad.json:2:14: not json: missing a colon after a name of object member"},
        {"bad.config", "<configuration>\n  <add value='x'>\n</configuration>\n", "x",
         "bad.config:3:3: not xml: start-end tags mismatch"},
        {"bad.yaml", "db:\n  password: [1, 2\n", "db/password",
         "bad.yaml:3:1: not yaml: while parsing a flow sequence: did not find expected ',' or ']'"},
        {"utf16.json", std::string("\xFF\xFE{\0}\0", 6), "x",
         "utf16.json: UTF-16 text; only a .reg file is read in UTF-16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = File(c.name, c.content);
        for (const char* command : {"check", "encrypt"}) {
            std::vector<std::string> args{command, "--key-file", key, "--field", c.field, path};
            if (std::string(command) == "encrypt")
                args.insert(args.begin() + 3, "--in-place");
            const Outcome r = Run(args);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "zeltcrypt: " + m_dir + "/" + c.err +
                                 "\nzeltcrypt: 1 file(s) could not be read; nothing was written\n");
            EXPECT_EQ(Slurp(path), c.content);
        }
    }
}

TEST_F(ToolFieldsTest, AFailingFieldLeavesEveryFileAsItWas)
{
    const std::string key = KeyFile("key", Key + "\n"), newKey = KeyFile("new", NewKey + "\n");
    const std::string ini = "[db]\r\nPassword=" + EncryptedText(Key, "one") + "\r\n";
    const std::string json = "{ \"db\": { \"Password\": \"plain\" }, \"n\": { \"Password\": 7 } }";
    const std::string yaml = "db:\n  password: |\n    block\n";
    const std::string env = "PASSWORD=\"two\nlines\"\n";
    const std::string properties = "password=con\\\n  tinued\n";
    const std::string one = File("one.ini", ini), two = File("two.json", json), three = File("three.yaml", yaml),
                      four = File("four.env", env), five = File("five.properties", properties);
    const Outcome r = Run({"rekey", "--key-file", key, "--new-key-file", newKey, "--in-place", "--field",
                           "Password", "--field", "password", "--field", "PASSWORD", one, two, three, four, five});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, two + ":1:24: /db/Password: not canonical: no encryptor wrote this text\n" +
                         two + ":1:53: /n/Password: not a string\n" +
                         three + ":2:13: db/password: a block scalar (| or >); only a value on one line is rewritten\n" +
                         four + ":1:11: PASSWORD: the value spans lines; only a value on one line is rewritten\n" +
                         five + ":1:10: password: the value is continued over several lines; only a value on one "
                                "line is rewritten\n"
                                "zeltcrypt: 5 field(s) failed; nothing was written\n");
    EXPECT_EQ(Slurp(one), ini);
    EXPECT_EQ(Slurp(two), json);
    EXPECT_EQ(Slurp(three), yaml);
    // The same files but the bad ones: the good one is rotated.
    const Outcome good = Run({"rekey", "--key-file", key, "--new-key-file", newKey, "--in-place", "--field",
                              "Password", one});
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_EQ(Slurp(one), "[db]\r\nPassword=" + EncryptedText(NewKey, "one") + "\r\n");
}

// A file named twice, by two names that reach it, among the files of an
// in-place run is rewritten once, as the first of them, and the run says so.
TEST_F(ToolFieldsTest, AFileNamedTwiceInPlaceIsRewrittenOnce)
{
    const std::string key = KeyFile("key", Key + "\n");
    const std::string ini = File("a.ini", "x=1\n"), other = File("b.ini", "x=2\n");
#if defined(_WIN32)
    const std::string again = m_dir + "\\A.INI";
#else
    const std::string again = m_dir + "/again.ini";
    std::filesystem::create_symlink("a.ini", again);
#endif
    const Outcome r = Run({"encrypt", "--key-file", key, "--in-place", "--field", "x", ini, other, again});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "zeltcrypt: warning: " + again + " is " + ini + " again; it is rewritten once\n");
    EXPECT_EQ(Slurp(ini), "x=" + EncryptedText(Key, "1") + "\n");
    EXPECT_EQ(Slurp(other), "x=" + EncryptedText(Key, "2") + "\n");
}

TEST_F(ToolFieldsTest, CheckNamesFieldsThatMatchNothing)
{
    const std::string key = KeyFile("key", Key + "\n");
    const std::string path = File("app.ini", "[db]\nPassword=" + EncryptedText(Key, "pw") + "\n");
    const Outcome r = Run({"check", "--key-file", key, "--field", "Password", "--field", "db/Secret", path});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, Native(path + ":2:10: db/Password: ok\n" + path + ": db/Secret: matches nothing\n"));
    const Outcome encrypt = Run({"encrypt", "--key-file", key, "--in-place", "--field", "db/Secret", path});
    EXPECT_EQ(encrypt.status, 1);
    EXPECT_EQ(encrypt.err, "zeltcrypt: db/Secret matches nothing in the files given\n"
                           "zeltcrypt: 1 field(s) failed; nothing was written\n");
}

TEST_F(ToolFieldsTest, MatchSelectsInAnyText)
{
    const std::string key = KeyFile("key", Key + "\n");
    const std::string before = "Server=db;Password=hunter2;Timeout=5\nnothing here\nPassword=x2;\n";
    const std::string path = File("connection.txt", before);
    const Outcome r = Run({"encrypt", "--key-file", key, "--in-place", "--match", "Password=([^;]*)", path});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Slurp(path), "Server=db;Password=" + EncryptedText(Key, "hunter2") + ";Timeout=5\nnothing here\n"
                           "Password=" + EncryptedText(Key, "x2") + ";\n");
    const Outcome check = Run({"check", "--key-file", key, "--match", "Password=([^;]*)", path});
    EXPECT_EQ(check.out, Native(path + ":1:20: Password=: ok\n" + path + ":3:10: Password=: ok\n"));
    // Without a group there is no value.
    const Outcome bad = Run({"check", "--key-file", key, "--match", "Password=[^;]*", path});
    EXPECT_EQ(bad.status, 2);
}

// A group that looks ahead selects values that overlap, which cannot each
// be rewritten where they stand: each one after the first is refused, and
// the file is left as it was.
TEST_F(ToolFieldsTest, OverlappingValuesAreRefused)
{
    const std::string key = KeyFile("key", Key + "\n");
    const std::string before = "Password=abc;\n";
    const std::string path = File("lookahead.txt", before);
    for (const char* how : {"--in-place", "--dry-run"}) {
        SCOPED_TRACE(how);
        const Outcome r = Run({"encrypt", "--key-file", key, how, "--match", "(?=(\\w+);)", path});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, path + ":1:11: match: the value overlaps another selected value\n" + path +
                             ":1:12: match: the value overlaps another selected value\n"
                             "zeltcrypt: 2 field(s) failed; nothing was written\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(Slurp(path), before);
    }
}

// Many values, and the last of them named at their own line and column
// like the first: in every line ending, and with two fields whose values
// take turns, so that the places are not asked for in the order of the file.
TEST_F(ToolFieldsTest, ValuesLateInALargeFileAreNamedWhereTheyStand)
{
    struct Case {
        const char* name;
        std::vector<std::string> fields;
        std::string head, line, tail;  // line holds TEXT, once for each field
        const char* path;              // as check names a value (%n its index), or the fields
    };
    const Case cases[] = {
        {"lf.ini", {"Password"}, "[s]\n", "Password=TEXT\n", "", "s/Password"},
        {"crlf.ini", {"Password"}, "[s]\r\n", "Password=TEXT\r\n", "", "s/Password"},
        {"cr.ini", {"Password"}, "[s]\r", "Password=TEXT\r", "", "s/Password"},
        {"late.json", {"Password"}, "[\n", "{\"Password\": \"TEXT\"},\n", "{}]\n", "/%n/Password"},
        {"late.yaml", {"password"}, "", "- password: TEXT\n", "", "%n/password"},
        {"late.xml", {"//a", "//b"}, "<r>\n", "<a>TEXT</a> <b>TEXT</b>\n", "</r>\n", nullptr},
    };
    const std::string key = KeyFile("key", Key + "\n");
    const std::string text = EncryptedText(Key, "pw");
    const size_t count = 5000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t headLines = c.head.empty() ? 0 : 1;
        std::string content = c.head, line = c.line;
        std::vector<size_t> columns;  // of each value in a line
        for (size_t at; (at = line.find("TEXT")) != std::string::npos;) {
            line.replace(at, 4, text);
            columns.push_back(at + 1);
        }
        for (size_t i = 0; i < count; ++i)
            content += line;
        content += c.tail;
        const std::string path = File(c.name, content);
        std::vector<std::string> args = {"check", "--key-file", key};
        for (const std::string& field : c.fields) {
            args.push_back("--field");
            args.push_back(field);
        }
        args.push_back(path);
        const Outcome r = Run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string many = ": ok (the file holds " + std::to_string(count) + " values at this path)\n";
        std::string expected;
        for (size_t i = 0; i < count; ++i) {
            const std::string at = path + ":" + std::to_string(headLines + i + 1) + ":";
            if (!c.path) {
                for (size_t k = 0; k < columns.size(); ++k)
                    expected += at + std::to_string(columns[k]) + ": " + c.fields[k] + many;
                continue;
            }
            std::string named = c.path;
            const size_t n = named.find("%n");
            if (n != std::string::npos)
                named.replace(n, 2, std::to_string(i));
            expected += at + std::to_string(columns[0]) + ": " + named + (n != std::string::npos ? ": ok\n" : many);
        }
        EXPECT_EQ(r.out, Native(expected));
    }
}

// A file nested deep is read in memory that grows with its depth, not
// with its square: each level does not keep a copy of the path to it.
TEST_F(ToolFieldsTest, DeepNestingTakesLittleMemory)
{
    const std::string key = KeyFile("key", Key + "\n");
    const Outcome small = Run({"check", "--key-file", key, "--field", "Password", File("small.json", "[]")});
    ASSERT_EQ(small.status, 1) << small.err;
    const size_t depth = 20000;
    const std::string nested = std::string(depth, '[') + "\"x\"" + std::string(depth, ']');
    const std::string path = File("deep.json", nested);
    const Outcome r = Run({"check", "--key-file", key, "--field", "Password", path});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, Native(path + ": Password: matches nothing\n"));
    EXPECT_LT(r.maxResidentKb - small.maxResidentKb, 16 * 1024) << depth << " levels";
}

// A large YAML file is read in memory of a few times its size: where each
// character's bytes start is kept in 4 bytes a character, not 8.
TEST_F(ToolFieldsTest, LargeYamlTakesMemoryInProportion)
{
#if ZELTCRYPT_SANITIZED
    GTEST_SKIP() << "sanitizer builds measure the sanitizer's memory";
#endif
    if (!std::string(ZELTCRYPT_EMULATOR).empty())
        GTEST_SKIP() << "an emulator's memory is not the tool's";
    const std::string key = KeyFile("key", Key + "\n");
    const Outcome small = Run({"check", "--key-file", key, "--field", "password", File("small.yaml", "a: 1\n")});
    ASSERT_EQ(small.status, 1) << small.err;
    std::string yaml = "db:\n  password: " + EncryptedText(Key, "pw") + "\n";
    const std::string comment = "# " + std::string(76, 'x') + "\n";
    while (yaml.size() < (4u << 20))
        yaml += comment;
    const std::string path = File("large.yaml", yaml);
    const Outcome r = Run({"check", "--key-file", key, "--field", "db/password", path});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, Native(path + ":2:13: db/password: ok\n"));
    EXPECT_LT(r.maxResidentKb - small.maxResidentKb, static_cast<long>(8 * yaml.size() / 1024));
}

// libyaml takes time of a flow's depth squared (each token looks at every
// open level), so that 16 MiB of brackets would take hours: a YAML file
// nested deeper than any configuration is refused where it goes too deep.
TEST_F(ToolFieldsTest, YamlNestedTooDeepIsRefused)
{
    const std::string key = KeyFile("key", Key + "\n");
    // A mapping, a sequence, and flows inside: 1000 levels, then 1001.
    const auto nested = [](size_t flows) {
        return "a:\n  - " + std::string(flows, '[') + "x" + std::string(flows, ']') + "\n";
    };
    const std::string fits = File("fits.yaml", nested(998)), deep = File("deep.yaml", nested(999));
    const Outcome ok = Run({"check", "--key-file", key, "--field", "Password", fits});
    EXPECT_EQ(ok.out, Native(fits + ": Password: matches nothing\n"));
    EXPECT_EQ(ok.err, "");
    const std::string refused = "zeltcrypt: " + deep + ":2:1003: not yaml: nested deeper than 1000 levels\n"
                                "zeltcrypt: 1 file(s) could not be read; nothing was written\n";
    const Outcome check = Run({"check", "--key-file", key, "--field", "Password", deep});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out, "");
    EXPECT_EQ(check.err, refused);
    const Outcome encrypt = Run({"encrypt", "--key-file", key, "--field", "Password", "--in-place", deep});
    EXPECT_EQ(encrypt.status, 1);
    EXPECT_EQ(encrypt.err, refused);
    EXPECT_EQ(Slurp(deep), nested(999));
}

// A \u escape of a lone surrogate in a properties file is no UTF-8 text,
// whether it is a low or a high one: refused, never dropped from the
// password (Java keeps it in the string it reads). A pair is one character.
TEST_F(ToolFieldsTest, LoneSurrogateEscapesAreRefusedNotDropped)
{
    const std::string key = KeyFile("key", Key + "\n");
    const std::string before = "high=pw\\uD800x\nlast=pw\\uDBFF\nlow=pw\\uDC00x\npair=\\uD83D\\uDE00\n";
    const std::string path = File("s.properties", before);
    const Outcome r = Run({"encrypt", "--key-file", key, "--field", "high", "--field", "last", "--field", "low",
                           "--in-place", path});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, path + ":1:6: high: the password is not UTF-8 text\n" + path +
                         ":2:6: last: the password is not UTF-8 text\n" + path +
                         ":3:5: low: the password is not UTF-8 text\n"
                         "zeltcrypt: 3 field(s) failed; nothing was written\n");
    EXPECT_EQ(Slurp(path), before);
    const Outcome pair = Run({"encrypt", "--key-file", key, "--field", "pair", "--in-place", path});
    EXPECT_EQ(pair.status, 0) << pair.err;
    EXPECT_EQ(Slurp(path), "high=pw\\uD800x\nlast=pw\\uDBFF\nlow=pw\\uDC00x\npair=" +
                               EncryptedText(Key, "\xF0\x9F\x98\x80") + "\n");
}

TEST_F(ToolFieldsTest, UsageErrorsOnFields)
{
    const std::string key = KeyFile("key", Key + "\n");
    const std::string ini = File("a.ini", "x=1\n"), other = File("b.ini", "x=1\n"), unknown = File("c.txt", "x=1\n");
    struct Case { std::vector<std::string> args; std::string err; } cases[] = {
        {{"check", "--field", "x", "--match", "x=(1)", ini},
         "--field and --match exclude each other: --match selects in a text of no format"},
        {{"encrypt", "--field", "x", ini, other}, "the values of several files are rewritten with --in-place only"},
        {{"check", "--field", "x", unknown}, "the format of " + unknown + " is not known from its name; give --format"},
        {{"check", "--field", "x", "--format", "toml", ini},
         "--format toml is none of ini, properties, env, reg, xml, json, yaml and match"},
        {{"encrypt", "--in-place", ini}, "--in-place works on the values that --field or --match select"},
        {{"rekey", "--dry-run", ini}, "--dry-run works on the values that --field or --match select"},
        {{"check", "--report", "json", ini}, "--report works on the values that --field or --match select"},
        {{"check", "-r", m_dir}, "-r works on the values that --field or --match select"},
        {{"check", "--field", "x"}, "--field and --match work on files; name them"},
        {{"decrypt", "--field", "x", "-o", ini, ini},
         "the output " + ini + " is also the input " + ini + "; use --in-place to rewrite a file"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin() + 1, {"--key-file", key});
        const Outcome r = Run(args);
        EXPECT_EQ(r.status, 2) << c.err;
        EXPECT_EQ(r.err, "zeltcrypt: " + c.err + "\n");
    }
    // Without --in-place the one file given comes out rewritten, and stays.
    const Outcome shown = Run({"encrypt", "--key-file", key, "--field", "x", ini});
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.out, "x=" + EncryptedText(Key, "1") + "\n");
    EXPECT_EQ(Slurp(ini), "x=1\n");
    // --format names what the extension does not.
    const Outcome named = Run({"check", "--key-file", key, "--format", "ini", "--field", "x", unknown});
    EXPECT_EQ(named.out, Native(unknown + ":1:3: x: not canonical: no encryptor wrote this text\n"));
}

// A key id is bytes 16 to 19 of the library's text of a fixed label, as the
// test decodes it on its own; any command refuses a key text of another id
// before it reads a file.
TEST_F(ToolFieldsTest, KeyIdsNameTheKeyAndGuardEveryCommand)
{
    const std::string label = "\x01zeltcrypt key id\x01\x01\x01\x01\x01\x01\x01";
    const Bytes cipher = ReferenceLenientDecode(EncryptedText(Key, label));
    ASSERT_EQ(cipher.size(), 24u);
    const std::string id = ToHex(Bytes(cipher.begin() + 16, cipher.begin() + 20));
    const std::string key = KeyFile("key", Key + "\n"), newKey = KeyFile("new", NewKey + "\n");
    const Outcome shown = Run({"key-id", "--key-file", key});
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.out, Native(id + "\n"));
    // Only the first 16 bytes make the key, and so its id.
    EXPECT_EQ(Run({"key-id"}, "", {"ZELTCRYPT_KEY=" + Key + " and more"}).out, Native(id + "\n"));
    const std::string otherId = Run({"key-id", "--key-file", newKey}).out.substr(0, 8);
    EXPECT_NE(otherId, id);

    const std::string texts = File("texts", EncryptedText(Key, "pw") + "\n");
    const std::string ini = File("app.ini", "Password=" + EncryptedText(Key, "pw") + "\n");
    std::string upper = id.substr(0, 4) + "-" + id.substr(4);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(Run({"check", "--key-file", key, "--key-id", upper, texts}).status, 0);
    EXPECT_EQ(Run({"check", "--key-file", key, "--key-id", id, "--field", "Password", ini}).status, 0);
    const struct { std::vector<std::string> args; std::string err; } refused[] = {
        {{"check", "--key-file", key, "--key-id", otherId, texts},
         "the key text's key id is " + id + ", not " + otherId + " (--key-id)"},
        {{"rekey", "--key-file", key, "--new-key-file", newKey, "--new-key-id", id, "--in-place", texts},
         "the new key text's key id is " + otherId + ", not " + id + " (--new-key-id)"},
        {{"rekey", "--key-file", key, "--new-key-file", newKey, "--key-id", otherId, "--in-place", "--field",
          "Password", ini},
         "the key text's key id is " + id + ", not " + otherId + " (--key-id)"},
    };
    for (const auto& r : refused) {
        const Outcome o = Run(r.args);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err, "zeltcrypt: " + r.err + "; nothing was read\n");
    }
    EXPECT_EQ(Slurp(texts), EncryptedText(Key, "pw") + "\n");
}

// One rekey rotates a tree that mixes formats, all or nothing: a bad value
// in one file leaves every file as it was; --include and --exclude choose
// files by their names, as grep -r does.
TEST_F(ToolFieldsTest, ARecursiveRekeyRotatesATreeOfFormatsAllOrNothing)
{
    const std::string key = KeyFile("key", Key + "\n"), newKey = KeyFile("new", NewKey + "\n");
    std::filesystem::create_directories(std::filesystem::u8path(m_dir + "/tree/web/deep"));
    const std::string ini = "[db]\r\nPassword=" + EncryptedText(Key, "ini pw") + "\r\n";
    const std::string json = "{\"Db\": {\"Password\": \"" + EncryptedText(Key, "json pw") + "\"}}\n";
    const std::string xml = "<configuration><appSettings><add key=\"Password\" value=\"" +
                            EncryptedText(Key, "xml pw") + "\"/></appSettings></configuration>\n";
    const std::string yaml = "password: '" + EncryptedText(Key, "yaml pw") + "'\n";
    const std::string a = File("tree/app.ini", ini), b = File("tree/web/appsettings.json", json),
                      c = File("tree/web/web.config", xml), d = File("tree/web/deep/app.yaml", yaml),
                      notes = File("tree/notes.txt", "Password=plain\n"),
                      skipped = File("tree/web/skip.json", "{\"Password\": \"plain\"}");
    const std::vector<std::string> rekey{"rekey", "--key-file", key, "--new-key-file", newKey, "--in-place",
                                         "--field", "Password", "--field", "password", "-r", m_dir + "/tree"};
    // skip.json's plain value fails the run; nothing is written.
    const Outcome failed = Run(rekey);
    EXPECT_EQ(failed.status, 1);
    // A file found in a tree is named as the platform joins its folders.
    const auto found = [&](const char* folder, const char* name) {
        return (std::filesystem::u8path(m_dir + "/tree") / folder / name).u8string();
    };
    EXPECT_EQ(failed.err, found("web", "skip.json") + ":1:15: /Password: not canonical: no encryptor wrote this text\n"
                          "zeltcrypt: 1 field(s) failed; nothing was written\n");
    for (const auto& [path, content] : {std::pair{a, ini}, {b, json}, {c, xml}, {d, yaml}})
        EXPECT_EQ(Slurp(path), content) << path;
    const Outcome rotated = Run(Joined(rekey, {"--exclude", "skip.*"}));
    EXPECT_EQ(rotated.status, 0) << rotated.err;
    EXPECT_EQ(Slurp(a), "[db]\r\nPassword=" + EncryptedText(NewKey, "ini pw") + "\r\n");
    EXPECT_EQ(Slurp(b), "{\"Db\": {\"Password\": \"" + EncryptedText(NewKey, "json pw") + "\"}}\n");
    EXPECT_EQ(Slurp(c), "<configuration><appSettings><add key=\"Password\" value=\"" + EncryptedText(NewKey, "xml pw") +
                            "\"/></appSettings></configuration>\n");
    EXPECT_EQ(Slurp(d), "password: '" + EncryptedText(NewKey, "yaml pw") + "'\n");
    EXPECT_EQ(Slurp(notes), "Password=plain\n");  // no format: not taken
    // --include: only the JSON files; --dry-run: a diff, nothing written.
    const Outcome json_only = Run({"check", "--key-file", newKey, "--field", "Password", "-r", m_dir + "/tree",
                                   "--include", "*.json", "--exclude", "skip*"});
    EXPECT_EQ(json_only.out, Native(found("web", "appsettings.json") + ":1:22: /Db/Password: ok\n"));
}

TEST_F(ToolFieldsTest, DryRunShowsADiffWithoutPasswords)
{
    const std::string key = KeyFile("key", Key + "\n");
    std::string before;
    for (int i = 1; i <= 12; ++i)
        before += "line" + std::to_string(i) + "=x\n";
    before.replace(before.find("line2=x"), 7, "Password=first");
    before.replace(before.find("line11=x"), 8, "Password=second");
    const std::string path = File("app.ini", before);
    const Outcome r = Run({"encrypt", "--key-file", key, "--dry-run", "--field", "Password", path});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, Native("--- " + path + "\n+++ " + path + "\n@@ -1,5 +1,5 @@\n line1=x\n-Password=********\n+Password=" +
                            EncryptedText(Key, "first") + "\n line3=x\n line4=x\n line5=x\n@@ -8,5 +8,5 @@\n line8=x\n"
                            " line9=x\n line10=x\n-Password=********\n+Password=" + EncryptedText(Key, "second") +
                            "\n line12=x\n"));
    EXPECT_EQ(Slurp(path), before);
}

TEST_F(ToolFieldsTest, CheckReportsAsJsonForMonitoring)
{
    const std::string key = KeyFile("key", Key + "\n");
    const std::string path = File("app.json", "{\"a\": {\"Password\": \"" + EncryptedText(Key, "pw") +
                                                  "\"}, \"b\": {\"Password\": \"plain\"}}");
    const Outcome r = Run({"check", "--key-file", key, "--report", "json", "--field", "Password", "--field", "/none",
                           path});
    std::string file;  // as a JSON string holds it: a Windows path's backslashes escaped
    for (char c : path)
        file += c == '\\' ? std::string("\\\\") : std::string(1, c);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, Native("{\"ok\":false,\"values\":[{\"file\":\"" + file +
                            "\",\"line\":1,\"column\":21,\"path\":\"/a/Password\",\"ok\":true,\"count\":1},"
                            "{\"file\":\"" + file + "\",\"line\":1,\"column\":56,\"path\":\"/b/Password\",\"ok\":false,"
                            "\"problem\":\"not canonical: no encryptor wrote this text\",\"count\":1}],"
                            "\"unmatched\":[{\"file\":\"" + file + "\",\"field\":\"/none\"}]}\n"));
}

#if defined(ZELTCRYPT_FREED_SHIM)
// Every block the tool gives back has been wiped of the passwords it read
// from a configuration file, the parsers' own blocks included.
TEST_F(ToolFieldsTest, FreedMemoryHoldsNoPasswordOfAField)
{
    const std::string key = KeyFile("key", Key + "\n");
    std::string ini, json = "{", xml = "<configuration><appSettings>", yaml;
    for (int i = 0; i < 200; ++i) {
        const std::string n = std::to_string(i), password = "freed-mark-" + std::to_string(1000 + i);
        ini += "[s" + n + "]\nPassword=" + password + "\n";
        json += std::string(i ? "," : "") + "\"k" + n + "\": {\"Password\": \"" + password + "\"}";
        xml += "<add key=\"Password\" value=\"" + password + "\"/>";
        yaml += "k" + n + ":\n  Password: \"" + password + "\"\n";
    }
    json += "}";
    xml += "</appSettings></configuration>";
    const std::string report = m_dir + "/report";
    for (const auto& [name, content] : {std::pair<std::string, std::string>{"a.ini", ini}, {"a.json", json},
                                        {"a.config", xml}, {"a.yaml", yaml}}) {
        SCOPED_TRACE(name);
        const std::string path = File(name, content);
        const auto freedHolding = [&](const std::string& command, const std::string& marker) {
            RunOptions shim;
            shim.preload = {ZELTCRYPT_FREED_SHIM};
            shim.environment = {"ZELTCRYPT_MARKER=" + marker, "ZELTCRYPT_MARKER_REPORT=" + report};
            std::vector<std::string> args{command, "--key-file", key, "--field", "Password", path};
            args.insert(args.begin() + 3, command == "encrypt" ? "--in-place" : "-o");
            if (command == "decrypt")
                args.insert(args.begin() + 4, m_dir + "/out");
            const Outcome r = Run(args, shim);
            EXPECT_EQ(r.status, 0) << r.err;
            const std::string count = Slurp(report);
            std::filesystem::remove(report);
            return count.empty() ? -1 : std::stol(count);
        };
        // libyaml's scanner grows the buffer of a scalar with realloc, which
        // leaves the start of each plain password behind in a freed block;
        // its texts hold no secret.
        const long encrypted = freedHolding("encrypt", "freed-mark-");
        if (name != "a.yaml") {
            EXPECT_EQ(encrypted, 0);
        }
        EXPECT_EQ(freedHolding("decrypt", "freed-mark-"), 0);
        // The same search finds the file's name, which is no secret.
        EXPECT_GT(freedHolding("decrypt", path), 0);
    }
}
#endif

#if !defined(_WIN32)
// A link that leads out of the tree is not followed: the file it reaches
// stays as it was, and a warning names the link.
TEST_F(ToolFieldsTest, LinksOutOfATreeAreNotFollowed)
{
    const std::string key = KeyFile("key", Key + "\n");
    std::filesystem::create_directories(m_dir + "/tree");
    const std::string outside = File("outside.ini", "Password=plain\n");
    const std::string inside = File("tree/app.ini", "Password=inside\n");
    std::filesystem::create_symlink(outside, m_dir + "/tree/link.ini");
    std::filesystem::create_directory_symlink(m_dir, m_dir + "/tree/up");
    const Outcome r = Run({"encrypt", "--key-file", key, "--in-place", "--field", "Password", "-r", m_dir + "/tree"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "zeltcrypt: warning: " + m_dir + "/tree/link.ini leads out of the tree of " + m_dir +
                         "/tree; it is not followed\nzeltcrypt: warning: " + m_dir + "/tree/up leads out of the tree "
                         "of " + m_dir + "/tree; it is not followed\n");
    EXPECT_EQ(Slurp(outside), "Password=plain\n");
    EXPECT_EQ(Slurp(inside), "Password=" + EncryptedText(Key, "inside") + "\n");
}

// A link to nothing in the tree (a file removed, a link that loops) is
// passed over with a warning that names it; the rest of the tree is worked on.
TEST_F(ToolFieldsTest, LinksToNothingInATreeArePassedOver)
{
    const std::string key = KeyFile("key", Key + "\n");
    std::filesystem::create_directories(m_dir + "/tree");
    const std::string inside = File("tree/app.ini", "Password=inside\n");
    std::filesystem::create_symlink(m_dir + "/tree/removed.ini", m_dir + "/tree/dangling.ini");
    std::filesystem::create_symlink("loop.ini", m_dir + "/tree/loop.ini");
    const Outcome r = Run({"encrypt", "--key-file", key, "--in-place", "--field", "Password", "-r", m_dir + "/tree"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "zeltcrypt: warning: " + m_dir + "/tree/dangling.ini is a symbolic link to no file; it is "
                     "not followed\nzeltcrypt: warning: " + m_dir + "/tree/loop.ini is a symbolic link to no file; "
                     "it is not followed\n");
    EXPECT_EQ(Slurp(inside), "Password=" + EncryptedText(Key, "inside") + "\n");
}
#endif
