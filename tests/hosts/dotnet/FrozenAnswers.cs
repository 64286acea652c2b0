// The C# class against the frozen answers of an independent implementation
// (every row of password_texts.tsv), and its errors.
//   mono FrozenAnswers.exe password_texts.tsv
using System;
using System.IO;
using System.Linq;
using Zeltcrypt;

static class FrozenAnswers
{
    static byte[] FromHex(string hex)
    {
        return Enumerable.Range(0, hex.Length / 2).Select(i => Convert.ToByte(hex.Substring(2 * i, 2), 16)).ToArray();
    }

    static int failures;

    // Whether action throws a T naming the parameter.
    static bool Throws<T>(Action action, string parameter) where T : ArgumentException
    {
        try {
            action();
        } catch (T e) {
            return e.ParamName == parameter;
        }
        return false;
    }

    static void Expect(bool ok, string what)
    {
        if (!ok) {
            Console.Error.WriteLine("FAILED: " + what);
            ++failures;
        }
    }

    static int Main(string[] args)
    {
        int rows = 0;
        foreach (string line in File.ReadLines(args[0])) {
            if (line.StartsWith("#") || line.Trim().Length == 0)
                continue;
            string[] field = line.Split('\t');
            byte[] key = FromHex(field[1]);
            ++rows;
            if (key.Length == 0) {  // the library takes it; the class, as the tool, refuses it
                Expect(Throws<ArgumentException>(() => PasswordText.Encrypt(key, FromHex(field[2])), "key"), line);
                continue;
            }
            if (field[0] == "E")
                Expect(PasswordText.Encrypt(key, FromHex(field[2])) == field[3], line);
            else
                Expect(PasswordText.DecryptBytes(key, FromHex(field[2])).SequenceEqual(FromHex(field[3])), line);
        }
        Expect(rows == 2000, "2000 rows, read " + rows);
        string text = PasswordText.Encrypt("Schlüssel für alle!", "pässwort");
        Expect(PasswordText.Decrypt("Schlüssel für alle!", text) == "pässwort", "UTF-8 round trip");
        try {
            PasswordText.Encrypt("a key text", new string('p', 25));
            Expect(false, "an overlong password was taken");
        } catch (ZeltcryptException e) {
            Expect(e.Code == 3 && e.Meaning.Contains("24 bytes") && e.Message.Contains("result code 3"), e.Message);
        }
        // Not a password under the key: the tool's rule, in its words.
        const string wrong = "not a password under this key text (wrong key?)";
        string[][] refusals = {
            new[] {"not the key text", text, wrong},
            new[] {"Schlüssel für alle!", text + "=", "not canonical: no encryptor wrote this text"},
            new[] {"k", PasswordText.Encrypt("k", "a\u0001b"), wrong},
        };
        foreach (string[] refusal in refusals) {
            try {
                PasswordText.Decrypt(refusal[0], refusal[1]);
                Expect(false, "taken: " + refusal[1]);
            } catch (ZeltcryptException e) {
                Expect(e.Code == null && e.Meaning == refusal[2], e.Message);
            }
        }
        // The caller's parameter is named.
        Expect(Throws<ArgumentNullException>(() => PasswordText.Encrypt(null, "pw"), "key"), "null key");
        Expect(Throws<ArgumentNullException>(() => PasswordText.Decrypt("k", null), "text"), "null text");
        Expect(Throws<ArgumentException>(() => PasswordText.Encrypt("", "pw"), "key"), "empty key");
        string key16 = PasswordText.NewKey();
        Expect(System.Text.RegularExpressions.Regex.IsMatch(key16, "^[A-Za-z0-9+/]{16}$") && key16 != PasswordText.NewKey(),
               "a fresh key text: " + key16);
        Console.WriteLine(failures == 0 ? "all " + rows + " frozen answers" : failures + " failures");
        return failures == 0 ? 0 : 1;
    }
}
