// Where no PowerShell is at hand: does what examples/host.ps1's own lines
// do with the type it compiles (compiled with it, from the script's text),
// so that the type's P/Invoke is run against the library.
using System;
using System.IO;
using System.Text;

static class PowerShellType
{
    static int Main(string[] args)
    {
        string key = Encoding.UTF8.GetString(File.ReadAllBytes(args[0])).Split('\n')[0].TrimEnd('\r');
        string password = Console.In.ReadLine();
        string text = ZeltcryptDll.Encrypt(key, password);
        Console.WriteLine("encrypted: " + text);
        Console.WriteLine("decrypted: " + ZeltcryptDll.Decrypt(key, text));
        return 0;
    }
}
