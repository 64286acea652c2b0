// Example C# host: encrypts the password read from standard input under the
// key text in KEY_FILE with the Zeltcrypt assembly (bindings/dotnet, or the
// NuGet package), prints the text, then decrypts it again and prints what
// comes back.
//
//   mcs -r:Zeltcrypt.dll -out:Host.exe Host.cs
//   mono Host.exe KEY_FILE < password        (on Windows: Host.exe KEY_FILE)
using System;
using System.IO;
using System.Text;
using Zeltcrypt;

static class Host
{
    static int Main(string[] args)
    {
        if (args.Length != 1) {
            Console.Error.WriteLine("usage: Host.exe KEY_FILE < password");
            return 2;
        }
        string key;
        try {
            // As the zeltcrypt tool reads it: a byte order mark is part of
            // the key text, not taken as the file's encoding.
            using (StreamReader keyFile = new StreamReader(args[0], new UTF8Encoding(false), false))
                key = keyFile.ReadLine() ?? "";
        } catch (IOException e) {
            Console.Error.WriteLine(args[0] + ": " + e.Message);
            return 1;
        }
        string password = Console.In.ReadLine() ?? "";
        try {
            string text = PasswordText.Encrypt(key, password);
            Console.WriteLine("encrypted: " + text);
            // Decrypt gives back only a password under this key text, by the
            // zeltcrypt tool's rule.
            Console.WriteLine("decrypted: " + PasswordText.Decrypt(key, text));
            return 0;
        } catch (ArgumentException e) {  // ZeltcryptException too: a value the library refused
            Console.Error.WriteLine(e.Message);
            return 1;
        }
    }
}
