// The C# class against the frozen answers of an independent implementation
// (every row of password_texts.tsv), and its errors.
//   mono FrozenAnswers.exe password_texts.tsv
using System;
using System.IO;
using System.Linq;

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

    static int Main(string[] args)
    {
        int rows = 0;
        foreach (string line in File.ReadLines(args[0])) {
            if (line.StartsWith("#") || line.Trim().Length == 0)
                continue;
            string[] field = line.Split('\t');
            byte[] key = FromHex(field[1]);
            if (field[0] == "E")
                Expect(Zeltcrypt.Zeltcrypt.Encrypt(key, FromHex(field[2])) == field[3], line);
            else
                Expect(Zeltcrypt.Zeltcrypt.DecryptBytes(key, FromHex(field[2])).SequenceEqual(FromHex(field[3])), line);
            ++rows;
        }
        Expect(rows == 2000, "2000 rows, read " + rows);
        string text = Zeltcrypt.Zeltcrypt.Encrypt("Schlüssel für alle!", "pässwort");
        Expect(Zeltcrypt.Zeltcrypt.Decrypt("Schlüssel für alle!", text) == "pässwort", "UTF-8 round trip");
        try {
            Zeltcrypt.Zeltcrypt.Encrypt("a key text", new string('p', 25));
            Expect(false, "an overlong password was taken");
        } catch (Zeltcrypt.ZeltcryptException e) {
            Expect(e.Code == 3 && e.Message.Contains("24 bytes"), e.Message);
        }
        Console.WriteLine(failures == 0 ? "all " + rows + " frozen answers" : failures + " failures");
        return failures == 0 ? 0 : 1;
    }
}
