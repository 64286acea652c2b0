// The C# class against the frozen answers of an independent implementation
// (every row of password_texts.tsv), the tool's rule for what it encrypts,
// and its errors.
//   mono FrozenAnswers.exe password_texts.tsv
using System;
using System.IO;
using System.Linq;
using System.Text;
using Zeltcrypt;

static class FrozenAnswers
{
    static byte[] FromHex(string hex)
    {
        return Enumerable.Range(0, hex.Length / 2).Select(i => Convert.ToByte(hex.Substring(2 * i, 2), 16)).ToArray();
    }

    static int failures;

    static void Expect(bool ok, string what)
    {
        if (!ok) {
            Console.Error.WriteLine("FAILED: " + what);
            ++failures;
        }
    }

    // The exception that action throws, or null.
    static Exception Thrown(Action action)
    {
        try {
            action();
        } catch (Exception e) {
            return e;
        }
        return null;
    }

    // Whether action throws a T naming the parameter.
    static bool Throws<T>(Action action, string parameter) where T : ArgumentException
    {
        var e = Thrown(action) as T;
        return e != null && e.GetType() == typeof(T) && e.ParamName == parameter;
    }

    // Whether action is refused by the class itself (Code 0), for the
    // parameter, with a meaning that starts with says and no inner
    // exception that could carry the value.
    static bool Refused(Action action, string parameter, string says)
    {
        var e = Thrown(action) as ZeltcryptException;
        return e != null && e.Code == 0 && e.ParamName == parameter && e.Meaning.StartsWith(says) &&
               e.InnerException == null;
    }

    // Independently of the class: UTF-8 text by .NET's strict decoder,
    // without C0 or C1 controls.
    static bool IsText(byte[] bytes)
    {
        string text;
        try {
            text = new UTF8Encoding(false, true).GetString(bytes);
        } catch (DecoderFallbackException) {
            return false;
        }
        return !text.Any(c => c < 0x20 || (c >= 0x7F && c <= 0x9F));
    }

    static void FrozenRows(string vectors)
    {
        int rows = 0, taken = 0;
        foreach (string line in File.ReadLines(vectors)) {
            if (line.StartsWith("#") || line.Trim().Length == 0)
                continue;
            string[] field = line.Split('\t');
            byte[] key = FromHex(field[1]), given = FromHex(field[2]);
            ++rows;
            if (key.Length == 0) {  // the library takes it; the class, as the tool, refuses it
                Expect(Refused(() => PasswordText.EncryptBytes(key, given), "key", "the key text is empty"), line);
                continue;
            }
            if (field[0] == "D") {
                Expect(PasswordText.DecryptBytes(key, given).SequenceEqual(FromHex(field[3])), line);
                continue;
            }
            Expect(PasswordText.EncryptBytes(key, given) == field[3], line);
            // Encrypt gives the same answer for what the tool's rule takes, and refuses the rest.
            bool takes = key.Length <= PasswordText.KeyBytes && !key.Contains((byte)'\n') && !key.Contains((byte)'\r') &&
                         IsText(given) && (given.Length == 0 || given[given.Length - 1] != ' ');
            Exception e = Thrown(() => Expect(PasswordText.Encrypt(key, given) == field[3], line));
            Expect(takes ? e == null : e is ZeltcryptException && ((ZeltcryptException)e).Code == 0,
                   (takes ? "refused: " : "taken: ") + line);
            taken += takes ? 1 : 0;
        }
        Expect(rows == 2000, "2000 rows, read " + rows);
        Expect(taken > 100 && taken < 1100, "rows that Encrypt takes: " + taken);
    }

    static void TheToolsRule()
    {
        const string key = "sixteen-byte key";
        string[][] refusals = {  // key text, password, parameter, what is said
            new[] {key, "tab\there", "password", "the password holds control characters"},
            new[] {key, "del\u007f", "password", "the password holds control characters"},
            new[] {key, "c1\u0085", "password", "the password holds control characters"},
            new[] {key, "lone \uD800", "password", "the password holds a lone surrogate"},
            new[] {key, "lone \uDC00 low", "password", "the password holds a lone surrogate"},
            new[] {key, "zero\0byte", "password", "the password holds a zero byte"},
            new[] {key, "spaced ", "password", "the password ends in spaces"},
            new[] {"key \uDBFF", "pw", "key", "the key text holds a lone surrogate"},
            new[] {"key \uFFFD", "pw\uDFFF", "password", "the password holds a lone surrogate"},
            new[] {"key file line\n", "pw", "key", "the key text holds a line break"},
            new[] {"seventeen bytes!!", "pw", "key", "the key text has 17 bytes; only its first 16 make the key"},
            new[] {new string('k', 32), "pw", "key", "the key text has 32 bytes"},
            new[] {"", "pw", "key", "the key text is empty"},
        };
        foreach (string[] r in refusals)
            Expect(Refused(() => PasswordText.Encrypt(r[0], r[1]), r[2], r[3]), "not refused so: " + r[3]);
        byte[][][] byteRefusals = {  // password bytes that are not UTF-8 text
            new[] {new byte[] {0x63, 0x61, 0x66, 0xE9}}, new[] {new byte[] {0xC0, 0xAF}},
            new[] {new byte[] {0xED, 0xA0, 0x80}}, new[] {new byte[] {0xF4, 0x90, 0x80, 0x80}},
            new[] {new byte[] {0x61, 0xE2, 0x82}},
        };
        foreach (byte[][] r in byteRefusals)
            Expect(Refused(() => PasswordText.Encrypt(Encoding.ASCII.GetBytes(key), r[0]), "password",
                           "the password is not UTF-8 text"), "not refused as not UTF-8: " + BitConverter.ToString(r[0]));
        // What the rule takes comes back.
        string[][] taken = {
            new[] {key, "hunter2"}, new[] {key, "nbsp\u00A0 and U+10FFFF \uDBFF\uDFFF"}, new[] {key, ""},
            new[] {"short", "inner space"}, new[] {"key ends in tab\t", "pw"},
        };
        foreach (string[] t in taken)
            Expect(PasswordText.Decrypt(t[0], PasswordText.Encrypt(t[0], t[1])) == t[1], "no round trip: " + t[1]);
        // A key text's first 16 bytes give the texts that the whole would.
        Expect(PasswordText.Encrypt("seventeen bytes!", "pw") ==
               PasswordText.EncryptBytes(Encoding.ASCII.GetBytes("seventeen bytes!!"), Encoding.ASCII.GetBytes("pw")),
               "a key text's first 16 bytes");
        // Beyond 32 bytes the library's own code, 2.
        var tooLong = Thrown(() => PasswordText.Encrypt(new string('k', 33), "pw")) as ZeltcryptException;
        Expect(tooLong != null && tooLong.Code == 2, "a key text of 33 bytes: " + tooLong);
        // Decrypt takes every key text that encrypted, and any bytes come back through the raw pair.
        byte[] raw = {0x01, 0x7F, 0xE9, (byte)'\r'}, lineKey = Encoding.ASCII.GetBytes("key text\n");
        string rawText = PasswordText.EncryptBytes(lineKey, raw);
        Expect(PasswordText.DecryptBytes(lineKey, Encoding.ASCII.GetBytes(rawText)).SequenceEqual(raw), "raw bytes back");
        Expect(Refused(() => PasswordText.Decrypt("key text\n", rawText), null, "not a password"), "raw text refused");
        string longKeyText = PasswordText.EncryptBytes(Encoding.ASCII.GetBytes("a key of 20 bytes!!!"),
                                                       Encoding.ASCII.GetBytes("pw  "));
        Expect(PasswordText.Decrypt("a key of 20 bytes!!!", longKeyText) == "pw", "a long key text decrypts");
    }

    // Before, lone surrogates became U+FFFD: these keys made one key.
    static void NoTwoStringsMakeOneKey()
    {
        string text = PasswordText.Encrypt("key \uFFFD", "pw");
        foreach (string other in new[] {"key \uD800", "key \uDC00", "key \uDBFF"}) {
            Expect(Refused(() => PasswordText.Encrypt(other, "pw"), "key", "the key text holds a lone surrogate"), other);
            Expect(Refused(() => PasswordText.Decrypt(other, text), "key", "the key text holds a lone surrogate"), other);
        }
    }

    static void NoMessageCarriesASecret()
    {
        const string secret = "s3cr3t";
        string text = PasswordText.Encrypt("sixteen-byte key", "hunter2");
        Action[] refused = {
            () => PasswordText.Encrypt(secret + "\uD800", "pw"),
            () => PasswordText.Encrypt("k", secret + "\uDC00"),
            () => PasswordText.Decrypt(secret + "\uDBFF", text),
            () => PasswordText.Encrypt("k", secret + "\u0001"),
            () => PasswordText.Encrypt(Encoding.ASCII.GetBytes("k"), Encoding.UTF8.GetBytes(secret).Concat(new byte[] {0xFF}).ToArray()),
            () => PasswordText.Encrypt(secret + "\0", "pw"),
            () => PasswordText.Encrypt(secret + "\n", "pw"),
            () => PasswordText.Encrypt(secret + secret + secret, "pw"),
            () => PasswordText.Encrypt("k", secret + " "),
            () => PasswordText.Encrypt("k", secret + secret + secret + secret + secret),
            () => PasswordText.Decrypt(secret, text),
        };
        foreach (Action action in refused) {
            var e = Thrown(action) as ZeltcryptException;
            Expect(e != null && e.InnerException == null && !e.Message.Contains(secret) && !e.Meaning.Contains(secret) &&
                   !e.ToString().Contains(secret), "a refusal that names the secret, or none: " + e);
        }
    }

#pragma warning disable 618  // the obsolete name, tested as such
    static void TheOldName()
    {
        Expect(typeof(Zeltcrypt.Zeltcrypt).GetCustomAttributes(typeof(ObsoleteAttribute), false).Length == 1,
               "Zeltcrypt.Zeltcrypt is marked obsolete");
        string text = Zeltcrypt.Zeltcrypt.Encrypt("a key text", "hunter2");
        Expect(text == PasswordText.Encrypt("a key text", "hunter2"), "the old name encrypts");
        Expect(Zeltcrypt.Zeltcrypt.Decrypt("a key text", text) == "hunter2", "the old name decrypts");
        byte[] key = Encoding.ASCII.GetBytes("k"), raw = {0xE9};
        string rawText = Zeltcrypt.Zeltcrypt.Encrypt(key, raw);
        Expect(Zeltcrypt.Zeltcrypt.DecryptBytes(key, Encoding.ASCII.GetBytes(rawText)).SequenceEqual(raw),
               "the old name takes any bytes, as 1.2.0 did");
        Expect(Zeltcrypt.Zeltcrypt.OutSize == PasswordText.OutSize, "the old OutSize");
    }
#pragma warning restore 618

    static int Main(string[] args)
    {
        FrozenRows(args[0]);
        TheToolsRule();
        NoTwoStringsMakeOneKey();
        NoMessageCarriesASecret();
        TheOldName();
        string text = PasswordText.Encrypt("Schlüssel für", "pässwort");
        Expect(PasswordText.Decrypt("Schlüssel für", text) == "pässwort", "UTF-8 round trip");
        var overlong = Thrown(() => PasswordText.Encrypt("a key text", new string('p', 25))) as ZeltcryptException;
        Expect(overlong != null && overlong.Code == 3 && overlong.Meaning.Contains("24 bytes") &&
               overlong.Message.Contains("result code 3"), "an overlong password: " + overlong);
        // Not a password under the key: the tool's rule, in its words.
        const string wrong = "not a password under this key text (wrong key?)";
        string[][] refusals = {
            new[] {"not the key text", text, wrong},
            new[] {"Schlüssel für", text + "=", "not canonical: no encryptor wrote this text"},
            new[] {"k", PasswordText.EncryptBytes(Encoding.ASCII.GetBytes("k"), new byte[] {0x61, 1, 0x62}), wrong},
        };
        foreach (string[] r in refusals)
            Expect(Refused(() => PasswordText.Decrypt(r[0], r[1]), null, r[2]), "not refused so: " + r[1]);
        // The caller's parameter is named.
        Expect(Throws<ArgumentNullException>(() => PasswordText.Encrypt(null, "pw"), "key"), "null key");
        Expect(Throws<ArgumentNullException>(() => PasswordText.Decrypt("k", null), "text"), "null text");
        Expect(Throws<ArgumentNullException>(() => PasswordText.EncryptBytes(new byte[] {1}, null), "password"), "null password");
        Expect(Refused(() => PasswordText.DecryptBytes(new byte[] {0x6B, 0}, new byte[0]), "key", "the key text holds a zero byte"),
               "a zero byte in a key text");
        string key16 = PasswordText.NewKey();
        Expect(System.Text.RegularExpressions.Regex.IsMatch(key16, "^[A-Za-z0-9+/]{16}$") && key16 != PasswordText.NewKey(),
               "a fresh key text: " + key16);
        Console.WriteLine(failures == 0 ? "all frozen answers, the tool's rule and the refusals" : failures + " failures");
        return failures == 0 ? 0 : 1;
    }
}
