// A small console host: encrypts the password given as an argument under
// the key text in ZELTCRYPT_KEY and decrypts the text again.
//   mono Sample.exe PASSWORD
using System;

static class Sample
{
    static int Main(string[] args)
    {
        string key = Environment.GetEnvironmentVariable("ZELTCRYPT_KEY");
        if (key == null || args.Length != 1) {
            Console.Error.WriteLine("usage: ZELTCRYPT_KEY=... mono Sample.exe PASSWORD");
            return 2;
        }
        try {
            string text = Zeltcrypt.Zeltcrypt.Encrypt(key, args[0]);
            Console.WriteLine(text);
            Console.WriteLine(Zeltcrypt.Zeltcrypt.Decrypt(key, text));
            return 0;
        } catch (Zeltcrypt.ZeltcryptException e) {
            Console.Error.WriteLine(e.Message);
            return 1;
        }
    }
}
