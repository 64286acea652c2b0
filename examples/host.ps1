# Example PowerShell host: calls zeltcrypt.dll's two exports straight from
# PowerShell through a small P/Invoke type (Add-Type), encrypts a password
# under the key text in a key file, prints the text, then decrypts it again
# and prints what comes back. It runs in Windows PowerShell 5.1 and in
# PowerShell 7.
#
#   'hunter2' | .\host.ps1 -Library C:\zeltcrypt\bin\zeltcrypt.dll -KeyFile app.key
#   .\host.ps1 -Library ...\zeltcrypt.dll -KeyFile app.key      (asks for the password)
#
# The Zeltcrypt assembly (dotnet\Zeltcrypt.dll in the zip) does more, and
# loads with Add-Type -Path; this shows what the DLL itself asks of a caller.
param(
    [Parameter(Mandatory = $true)] [string] $Library,
    [Parameter(Mandatory = $true)] [string] $KeyFile,
    [Parameter(ValueFromPipeline = $true)] [string] $Password
)
$ErrorActionPreference = 'Stop'

# DllImport looks for "zeltcrypt" on PATH, among other places.
$folder = Split-Path -Parent (Resolve-Path -LiteralPath $Library).ProviderPath
$env:PATH = $folder + [IO.Path]::PathSeparator + $env:PATH

# C# 5, which Windows PowerShell 5.1 compiles. Strings go in as their UTF-8
# bytes with a terminating zero, as the zeltcrypt tool passes them.
if (-not ('ZeltcryptDll' -as [type])) {
    Add-Type -TypeDefinition @'
using System;
using System.Runtime.InteropServices;
using System.Text;

public static class ZeltcryptDll
{
    [DllImport("zeltcrypt", CallingConvention = CallingConvention.Cdecl)]
    static extern int EncryptPassword(byte[] key, byte[] password, byte[] output, int outSize);

    [DllImport("zeltcrypt", CallingConvention = CallingConvention.Cdecl)]
    static extern int DecryptPassword(byte[] key, byte[] text, byte[] output, int outSize);

    delegate int Export(byte[] key, byte[] input, byte[] output, int outSize);

    static byte[] Terminated(string value)
    {
        byte[] bytes = Encoding.UTF8.GetBytes(value);
        Array.Resize(ref bytes, bytes.Length + 1);
        return bytes;
    }

    static string Call(Export export, string key, string input)
    {
        byte[] output = new byte[33];  // ZELTCRYPT_OUT_SIZE: always the whole result and a zero
        int code = export(Terminated(key), Terminated(input), output, output.Length);
        if (code != 0)
            throw new ArgumentException("zeltcrypt result code " + code + " (the header says what it means)");
        return Encoding.UTF8.GetString(output, 0, Array.IndexOf(output, (byte)0));
    }

    public static string Encrypt(string key, string password) { return Call(EncryptPassword, key, password); }

    public static string Decrypt(string key, string text) { return Call(DecryptPassword, key, text); }
}
'@
}

# The key file's first line, byte for byte as the zeltcrypt tool takes it:
# a byte order mark stays part of the key text (Get-Content would drop it,
# and so make another key).
$bytes = [IO.File]::ReadAllBytes((Resolve-Path -LiteralPath $KeyFile).ProviderPath)
$key = ([Text.Encoding]::UTF8.GetString($bytes) -split '\r?\n', 2)[0]
if (-not $Password) {
    if ([Console]::IsInputRedirected) {
        $Password = [Console]::In.ReadLine()
    } else {
        $secure = Read-Host -Prompt 'Password' -AsSecureString
        $Password = [Net.NetworkCredential]::new('', $secure).Password
    }
}
$text = [ZeltcryptDll]::Encrypt($key, $Password)
"encrypted: $text"
"decrypted: $([ZeltcryptDll]::Decrypt($key, $text))"
