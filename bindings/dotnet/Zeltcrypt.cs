// zeltcrypt for .NET hosts: short passwords as printable, reversible,
// enciphered texts, through the shared library's two exports (P/Invoke,
// cdecl). Key texts and passwords are taken as their UTF-8 bytes, as the
// zeltcrypt tool takes them. The library is "zeltcrypt": zeltcrypt.dll on
// Windows; under mono, Zeltcrypt.dll.config maps it to libzeltcrypt.so.1,
// the name the runtime package installs.
using System;
using System.Runtime.InteropServices;
using System.Text;

namespace Zeltcrypt
{
    // A result code other than 0, with the library's meaning.
    public class ZeltcryptException : Exception
    {
        public int Code { get; }

        public ZeltcryptException(int code) : base("zeltcrypt: " + MeaningOf(code) + " (result code " + code + ")")
        {
            Code = code;
        }

        static string MeaningOf(int code)
        {
            switch (code) {
            case 1: return "a null argument or an output size of 0 or less";
            case 2: return "the key text is longer than 32 bytes";
            case 3: return "the password is longer than 24 bytes, or the text longer than 32";
            case 4: return "the output buffer is too small";
            case 5: return "the cipher step failed";
            default: return "an unexpected result code";
            }
        }
    }

    public static class Zeltcrypt
    {
        public const int OutSize = 33;  // room for every result and a zero byte

        [DllImport("zeltcrypt", CallingConvention = CallingConvention.Cdecl)]
        static extern int EncryptPassword(byte[] key, byte[] password, byte[] output, int outSize);

        [DllImport("zeltcrypt", CallingConvention = CallingConvention.Cdecl)]
        static extern int DecryptPassword(byte[] key, byte[] text, byte[] output, int outSize);

        // The encrypted password text of password under key.
        public static string Encrypt(string key, string password)
        {
            return Encoding.ASCII.GetString(Call(EncryptPassword, Utf8(key), Utf8(password)));
        }

        public static string Encrypt(byte[] key, byte[] password)
        {
            return Encoding.ASCII.GetString(Call(EncryptPassword, Terminated(key), Terminated(password)));
        }

        // The password that text holds under key, as UTF-8 text or as bytes.
        public static string Decrypt(string key, string text)
        {
            return new UTF8Encoding(false, true).GetString(Call(DecryptPassword, Utf8(key), Utf8(text)));
        }

        public static byte[] DecryptBytes(byte[] key, byte[] text)
        {
            return Call(DecryptPassword, Terminated(key), Terminated(text));
        }

        delegate int Export(byte[] key, byte[] input, byte[] output, int outSize);

        static byte[] Call(Export export, byte[] key, byte[] input)
        {
            var output = new byte[OutSize];
            try {
                int code = export(key, input, output, OutSize);
                if (code != 0)
                    throw new ZeltcryptException(code);
                int length = Array.IndexOf(output, (byte)0);
                var result = new byte[length < 0 ? OutSize : length];
                Array.Copy(output, result, result.Length);
                return result;
            } finally {
                Array.Clear(output, 0, output.Length);
                Array.Clear(key, 0, key.Length);
            }
        }

        static byte[] Utf8(string value)
        {
            if (value == null)
                throw new ArgumentNullException(nameof(value));
            return Terminated(Encoding.UTF8.GetBytes(value));
        }

        // The bytes and a zero byte after them, for the library's C strings.
        static byte[] Terminated(byte[] value)
        {
            if (value == null)
                throw new ArgumentNullException(nameof(value));
            if (Array.IndexOf(value, (byte)0) >= 0)
                throw new ArgumentException("holds a zero byte, which ends it for the library");
            var terminated = new byte[value.Length + 1];
            Array.Copy(value, terminated, value.Length);
            return terminated;
        }
    }
}
