// A small console host: encrypts the password given as an argument under
// the key text in ZELTCRYPT_KEY and decrypts the text again.
//   mono Sample.exe PASSWORD
using System;
using Zeltcrypt;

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
            string text = PasswordText.Encrypt(key, args[0]);
            Console.WriteLine(text);
            Console.WriteLine(PasswordText.Decrypt(key, text));
            return 0;
        } catch (ZeltcryptException e) {
            Console.Error.WriteLine(e.Message);
            return 1;
        }
    }
}
