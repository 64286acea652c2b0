// zeltcrypt for .NET hosts: short passwords as printable, reversible,
// enciphered texts, through the shared library's two exports (P/Invoke,
// cdecl). Key texts and passwords are taken as their UTF-8 bytes, as the
// zeltcrypt tool takes them.
//
// The native library is "zeltcrypt". .NET 6 and later find it in the
// package's runtimes/<rid>/native folder (zeltcrypt.dll, libzeltcrypt.so);
// the .NET Framework beside the program; mono through Zeltcrypt.dll.config,
// which maps it to libzeltcrypt.so.1, the name the runtime package installs.
using System;
using System.Runtime.InteropServices;
using System.Text;

namespace Zeltcrypt
{
    /// <summary>
    /// A value that the library refused, or a text that holds no password
    /// under the key text.
    /// </summary>
    public class ZeltcryptException : ArgumentException
    {
        /// <summary>The library's result code (1 to 5); null for a text that
        /// is no password under the key text.</summary>
        public int? Code { get; }

        /// <summary>What the result code, or the refusal, means.</summary>
        public string Meaning { get; }

        /// <summary>The exception for a result code of the library.</summary>
        public ZeltcryptException(int code) : this(code, MeaningOf(code)) { }

        internal ZeltcryptException(int? code, string meaning)
            : base("zeltcrypt: " + meaning + (code.HasValue ? " (result code " + code + ")" : ""))
        {
            Code = code;
            Meaning = meaning;
        }

        // The header's meanings, word for word (a test holds them to it).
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

    /// <summary>
    /// Encrypted password texts: a key text and a password of at most 24
    /// bytes become a Base64 text of at most 32 characters, and back.
    /// </summary>
    public static class PasswordText
    {
        /// <summary>Room for every result of the library and a zero byte
        /// (the header's ZELTCRYPT_OUT_SIZE).</summary>
        public const int OutSize = 33;

        /// <summary>The bytes of a key text that make the key (ZELTCRYPT_KEY_BYTES).</summary>
        public const int KeyBytes = 16;

        const string Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const string NotCanonical = "not canonical: no encryptor wrote this text";
        const string NotAPassword = "not a password under this key text (wrong key?)";

        [DllImport("zeltcrypt", CallingConvention = CallingConvention.Cdecl)]
        static extern int EncryptPassword(byte[] key, byte[] password, byte[] output, int outSize);

        [DllImport("zeltcrypt", CallingConvention = CallingConvention.Cdecl)]
        static extern int DecryptPassword(byte[] key, byte[] text, byte[] output, int outSize);

        /// <summary>The encrypted password text of <paramref name="password"/>
        /// under <paramref name="key"/>.</summary>
        /// <exception cref="ArgumentNullException">An argument is null.</exception>
        /// <exception cref="ArgumentException">The key text is empty, or a value holds a zero byte.</exception>
        /// <exception cref="ZeltcryptException">The library refused a value (a key text over 32 bytes, a
        /// password over 24).</exception>
        public static string Encrypt(string key, string password)
        {
            return Encrypt(Utf8(key, nameof(key)), Utf8(password, nameof(password)));
        }

        /// <summary>The encrypted password text of the bytes <paramref name="password"/>
        /// under the bytes <paramref name="key"/>.</summary>
        /// <exception cref="ArgumentNullException">An argument is null.</exception>
        /// <exception cref="ArgumentException">The key text is empty, or a value holds a zero byte.</exception>
        /// <exception cref="ZeltcryptException">The library refused a value.</exception>
        public static string Encrypt(byte[] key, byte[] password)
        {
            return Encoding.ASCII.GetString(Call(EncryptPassword, Key(key, nameof(key)),
                                                 Terminated(password, nameof(password))));
        }

        /// <summary>The password that <paramref name="text"/> holds under
        /// <paramref name="key"/>, by the zeltcrypt tool's rule: the text is
        /// one that an encryptor wrote, and it decrypts to UTF-8 text without
        /// control characters that encrypts back to it.</summary>
        /// <exception cref="ArgumentNullException">An argument is null.</exception>
        /// <exception cref="ArgumentException">The key text is empty, or a value holds a zero byte.</exception>
        /// <exception cref="ZeltcryptException">The library refused a value, or the text holds no
        /// password under this key text (a wrong key text, most likely): <see cref="ZeltcryptException.Code"/>
        /// is then null.</exception>
        public static string Decrypt(string key, string text)
        {
            byte[] keyBytes = Utf8(key, nameof(key)), textBytes = Utf8(text, nameof(text));
            int padded = PaddedLength(textBytes.Length);
            if (textBytes.Length <= 32 && (padded < 0 || !IsCanonical(textBytes, padded)))
                throw new ZeltcryptException(null, NotCanonical);
            byte[] password = DecryptBytes(keyBytes, textBytes);
            try {
                string decoded;
                try {
                    decoded = new UTF8Encoding(false, true).GetString(password);
                } catch (DecoderFallbackException) {
                    throw new ZeltcryptException(null, NotAPassword);
                }
                foreach (char c in decoded)
                    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
                        throw new ZeltcryptException(null, NotAPassword);
                var spaced = new byte[padded];
                for (int i = 0; i < padded; ++i)
                    spaced[i] = i < password.Length ? password[i] : (byte)' ';
                if (Encrypt(keyBytes, spaced) != Encoding.ASCII.GetString(textBytes))
                    throw new ZeltcryptException(null, NotAPassword);
                return decoded;
            } finally {
                Array.Clear(password, 0, password.Length);
                Array.Clear(keyBytes, 0, keyBytes.Length);
            }
        }

        /// <summary>The bytes that <paramref name="text"/> decrypts to under
        /// <paramref name="key"/>, as the library gives them: its lenient
        /// decoder takes any text, and a wrong key text gives other bytes.</summary>
        /// <exception cref="ArgumentNullException">An argument is null.</exception>
        /// <exception cref="ArgumentException">The key text is empty, or a value holds a zero byte.</exception>
        /// <exception cref="ZeltcryptException">The library refused a value.</exception>
        public static byte[] DecryptBytes(byte[] key, byte[] text)
        {
            return Call(DecryptPassword, Key(key, nameof(key)), Terminated(text, nameof(text)));
        }

        /// <summary>A fresh key text, as <c>zeltcrypt new-key</c> makes one: 16
        /// characters of the Base64 alphabet from the system's generator,
        /// 96 random bits.</summary>
        public static string NewKey()
        {
            var random = new byte[KeyBytes];
            using (var generator = System.Security.Cryptography.RandomNumberGenerator.Create())
                generator.GetBytes(random);
            var key = new StringBuilder(KeyBytes);
            foreach (byte b in random)
                key.Append(Alphabet[b & 63]);
            Array.Clear(random, 0, random.Length);
            return key.ToString();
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

        // The padded length of the password of a text of length n; -1 for a
        // length that no text has.
        static int PaddedLength(int n)
        {
            switch (n) {
            case 0: return 0;
            case 12: return 8;
            case 24: return 16;
            case 32: return 24;
            default: return -1;
            }
        }

        // Exactly what an encryptor writes: alphabet characters, "=" to fill
        // the last group, and no bits set that fill no byte.
        static bool IsCanonical(byte[] text, int padded)
        {
            if (padded == 0)
                return true;
            int pads = (3 - padded % 3) % 3, body = text.Length - pads;
            for (int i = 0; i < text.Length; ++i)
                if (i < body ? Alphabet.IndexOf((char)text[i]) < 0 : text[i] != '=')
                    return false;
            return pads == 0 || (Alphabet.IndexOf((char)text[body - 1]) & (pads == 1 ? 3 : 15)) == 0;
        }

        static byte[] Utf8(string value, string name)
        {
            if (value == null)
                throw new ArgumentNullException(name);
            return Encoding.UTF8.GetBytes(value);
        }

        static byte[] Key(byte[] value, string name)
        {
            if (value != null && value.Length == 0)
                throw new ArgumentException("the key text is empty", name);
            return Terminated(value, name);
        }

        // The bytes and a zero byte after them, for the library's C strings.
        static byte[] Terminated(byte[] value, string name)
        {
            if (value == null)
                throw new ArgumentNullException(name);
            if (Array.IndexOf(value, (byte)0) >= 0)
                throw new ArgumentException("holds a zero byte, which ends it for the library", name);
            var terminated = new byte[value.Length + 1];
            Array.Copy(value, terminated, value.Length);
            return terminated;
        }
    }
}
