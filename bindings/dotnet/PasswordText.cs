// zeltcrypt for .NET hosts: short passwords as printable, reversible,
// enciphered texts, through the shared library's two exports (P/Invoke,
// cdecl). Key texts and passwords are taken as their UTF-8 bytes, as the
// zeltcrypt tool takes them; a string that UTF-8 cannot encode (a lone
// surrogate) is refused, never made into another key or password.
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
    /// A value that the library or the class refused, or a text that holds
    /// no password under the key text. No message carries the value.
    /// </summary>
    public class ZeltcryptException : ArgumentException
    {
        /// <summary>The library's result code (1 to 5); 0, the code of no
        /// failure, for a refusal of the class's own, such as a text that is
        /// no password under the key text. An int, as in 1.2.0, so that hosts
        /// built against it still bind to it.</summary>
        public int Code { get; }

        /// <summary>What the result code, or the refusal, means.</summary>
        public string Meaning { get; }

        /// <summary>The exception for a result code of the library.</summary>
        public ZeltcryptException(int code) : this(code, MeaningOf(code), null) { }

        internal ZeltcryptException(int code, string meaning, string parameter)
            : base("zeltcrypt: " + meaning + (code != 0 ? " (result code " + code + ")" : ""), parameter)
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
    /// <remarks>
    /// <see cref="Encrypt(string, string)"/> takes only what
    /// <see cref="Decrypt"/> gives back, by the zeltcrypt tool's rule, and
    /// refuses where the tool warns, since nothing here can warn: a password
    /// must be UTF-8 text without control characters and not end in spaces
    /// (decryption drops them); a key text must hold no line break (no key
    /// file or variable of the tool can) and, if longer than 16 bytes, be
    /// cut to its first 16, which alone make the key and so give the same
    /// texts. <see cref="EncryptBytes"/> and <see cref="DecryptBytes"/> are
    /// the library's exports as they are, for any bytes.
    /// </remarks>
    public static class PasswordText
    {
        /// <summary>Room for every result of the library and a zero byte
        /// (the header's ZELTCRYPT_OUT_SIZE).</summary>
        public const int OutSize = 33;

        /// <summary>The bytes of a key text that make the key (ZELTCRYPT_KEY_BYTES).</summary>
        public const int KeyBytes = 16;

        const int KeyTextMax = 32;  // a longer one the library refuses itself
        const string Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const string NotCanonical = "not canonical: no encryptor wrote this text";
        const string NotAPassword = "not a password under this key text (wrong key?)";

        [DllImport("zeltcrypt", CallingConvention = CallingConvention.Cdecl)]
        static extern int EncryptPassword(byte[] key, byte[] password, byte[] output, int outSize);

        [DllImport("zeltcrypt", CallingConvention = CallingConvention.Cdecl)]
        static extern int DecryptPassword(byte[] key, byte[] text, byte[] output, int outSize);

        /// <summary>The encrypted password text of <paramref name="password"/>
        /// under <paramref name="key"/>, for a password that <see cref="Decrypt"/>
        /// gives back (see the class's remarks).</summary>
        /// <exception cref="ArgumentNullException">An argument is null.</exception>
        /// <exception cref="ZeltcryptException">The class refused a value (naming it in
        /// <see cref="ArgumentException.ParamName"/>), or the library did (a key text over 32 bytes, a
        /// password over 24).</exception>
        public static string Encrypt(string key, string password)
        {
            // Converted inside the try: a password refused after the key was
            // converted still leaves the key's bytes cleared.
            byte[] keyBytes = null, passwordBytes = null;
            try {
                keyBytes = Utf8(key, nameof(key));
                passwordBytes = Utf8(password, nameof(password));
                return Encrypt(keyBytes, passwordBytes);
            } finally {
                Clear(keyBytes);
                Clear(passwordBytes);
            }
        }

        /// <summary>The encrypted password text of the UTF-8 bytes <paramref name="password"/>
        /// under the bytes <paramref name="key"/>, by the same rule as
        /// <see cref="Encrypt(string, string)"/>.</summary>
        /// <exception cref="ArgumentNullException">An argument is null.</exception>
        /// <exception cref="ZeltcryptException">The class or the library refused a value.</exception>
        public static string Encrypt(byte[] key, byte[] password)
        {
            Usable(key, nameof(key));
            Usable(password, nameof(password));
            if (Array.IndexOf(key, (byte)'\n') >= 0 || Array.IndexOf(key, (byte)'\r') >= 0)
                throw Refusal("the key text holds a line break, which no key file or variable of the tool can hold",
                              nameof(key));
            if (key.Length > KeyBytes && key.Length <= KeyTextMax)
                throw Refusal("the key text has " + key.Length + " bytes; only its first " + KeyBytes +
                              " make the key: give those", nameof(key));
            string fault = TextFault(password);
            if (fault != null)
                throw Refusal("the password " + fault + ", which decrypt would refuse", nameof(password));
            if (password.Length > 0 && password[password.Length - 1] == ' ')
                throw Refusal("the password ends in spaces, which decryption drops", nameof(password));
            return EncryptBytes(key, password);
        }

        /// <summary>The text that the library makes of the bytes <paramref name="password"/>
        /// under the bytes <paramref name="key"/>, for any bytes but a zero byte: spaces at its end
        /// do not come back, and <see cref="DecryptBytes"/> gives back what <see cref="Decrypt"/>
        /// refuses.</summary>
        /// <exception cref="ArgumentNullException">An argument is null.</exception>
        /// <exception cref="ZeltcryptException">The key text is empty, a value holds a zero byte, or
        /// the library refused a value.</exception>
        public static string EncryptBytes(byte[] key, byte[] password)
        {
            // Both are checked before either is copied, so that a refusal
            // of the second leaves no copy of the first to clear.
            Usable(key, nameof(key));
            Usable(password, nameof(password));
            return Encoding.ASCII.GetString(Call(EncryptPassword, Terminated(key), Terminated(password)));
        }

        /// <summary>The password that <paramref name="text"/> holds under
        /// <paramref name="key"/>, by the zeltcrypt tool's rule: the text is
        /// one that an encryptor wrote, and it decrypts to UTF-8 text without
        /// control characters that encrypts back to it.</summary>
        /// <exception cref="ArgumentNullException">An argument is null.</exception>
        /// <exception cref="ZeltcryptException">The class or the library refused a value, or the text
        /// holds no password under this key text (a wrong key text, most likely):
        /// <see cref="ZeltcryptException.Code"/> is then 0.</exception>
        public static string Decrypt(string key, string text)
        {
            byte[] keyBytes = null, textBytes = null, password = null, spaced = null;
            try {
                keyBytes = Utf8(key, nameof(key));
                textBytes = Utf8(text, nameof(text));
                int padded = PaddedLength(textBytes.Length);
                if (textBytes.Length <= 32 && (padded < 0 || !IsCanonical(textBytes, padded)))
                    throw Refusal(NotCanonical, null);
                password = DecryptBytes(keyBytes, textBytes);
                if (TextFault(password) != null)
                    throw Refusal(NotAPassword, null);
                spaced = new byte[padded];
                for (int i = 0; i < padded; ++i)
                    spaced[i] = i < password.Length ? password[i] : (byte)' ';
                if (EncryptBytes(keyBytes, spaced) != Encoding.ASCII.GetString(textBytes))
                    throw Refusal(NotAPassword, null);
                return Encoding.UTF8.GetString(password);
            } finally {
                Clear(keyBytes);
                Clear(password);
                Clear(spaced);
            }
        }

        /// <summary>The bytes that <paramref name="text"/> decrypts to under
        /// <paramref name="key"/>, as the library gives them: its lenient
        /// decoder takes any text, and a wrong key text gives other bytes.</summary>
        /// <exception cref="ArgumentNullException">An argument is null.</exception>
        /// <exception cref="ZeltcryptException">The key text is empty, a value holds a zero byte, or
        /// the library refused a value.</exception>
        public static byte[] DecryptBytes(byte[] key, byte[] text)
        {
            Usable(key, nameof(key));
            Usable(text, nameof(text));
            return Call(DecryptPassword, Terminated(key), Terminated(text));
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

        // Takes key and input, zero-terminated copies, and wipes them.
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
                Array.Clear(input, 0, input.Length);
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

        static readonly int[] LeastOfLength = {0, 0, 0x80, 0x800, 0x10000};

        // What keeps bytes from being text to the tool, or null: a malformed
        // or overlong sequence, a surrogate or a code point past U+10FFFF
        // (which outranks the rest), or a C0 or C1 control character (DEL
        // included). Written out rather than left to a decoder, whose
        // exceptions would name the bytes.
        static string TextFault(byte[] bytes)
        {
            const string notUtf8 = "is not UTF-8 text";
            string fault = null;
            for (int i = 0, length; i < bytes.Length; i += length) {
                int c = bytes[i];
                length = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3
                       : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
                if (length == 0 || i + length > bytes.Length)
                    return notUtf8;
                int code = length == 1 ? c : c & (0xFF >> (length + 1));
                for (int k = 1; k < length; ++k) {
                    if ((bytes[i + k] & 0xC0) != 0x80)
                        return notUtf8;
                    code = code << 6 | (bytes[i + k] & 0x3F);
                }
                if (code < LeastOfLength[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                    return notUtf8;
                if (code < 0x20 || (code >= 0x7F && code <= 0x9F))
                    fault = "holds control characters";
            }
            return fault;
        }

        // Bytes that may hold a secret, zeroed if they were made.
        static void Clear(byte[] bytes)
        {
            if (bytes != null)
                Array.Clear(bytes, 0, bytes.Length);
        }

        static ZeltcryptException Refusal(string meaning, string parameter)
        {
            return new ZeltcryptException(0, meaning, parameter);
        }

        static string Subject(string parameter)
        {
            return parameter == "key" ? "the key text" : "the " + parameter;
        }

        // The UTF-8 bytes of value. A lone surrogate is refused: the encoder
        // would make it U+FFFD, so that two different strings made the same
        // key or password.
        static byte[] Utf8(string value, string parameter)
        {
            if (value == null)
                throw new ArgumentNullException(parameter);
            for (int i = 0; i < value.Length; ++i) {
                if (char.IsHighSurrogate(value[i]) && i + 1 < value.Length && char.IsLowSurrogate(value[i + 1]))
                    ++i;
                else if (char.IsSurrogate(value[i]))
                    throw Refusal(Subject(parameter) + " holds a lone surrogate, which UTF-8 cannot encode", parameter);
            }
            return Encoding.UTF8.GetBytes(value);
        }

        // What the library can take: no zero byte, which would end it early,
        // and a key text that is not empty (as the tool has it).
        static void Usable(byte[] value, string parameter)
        {
            if (value == null)
                throw new ArgumentNullException(parameter);
            if (Array.IndexOf(value, (byte)0) >= 0)
                throw Refusal(Subject(parameter) + " holds a zero byte, which ends it for the library", parameter);
            if (parameter == "key" && value.Length == 0)
                throw Refusal("the key text is empty", parameter);
        }

        // The bytes, checked by Usable, and a zero byte after them, for the
        // library's C strings.
        static byte[] Terminated(byte[] value)
        {
            var terminated = new byte[value.Length + 1];
            Array.Copy(value, terminated, value.Length);
            return terminated;
        }
    }

    /// <summary>
    /// <see cref="PasswordText"/> by its name of 1.2.0, to which each member
    /// forwards as 1.2.0 had it. It stays through the 1.x releases and goes
    /// in 2.0.
    /// </summary>
    [Obsolete("Zeltcrypt.Zeltcrypt is Zeltcrypt.PasswordText now; this name goes in 2.0")]
    public static class Zeltcrypt
    {
        /// <summary><see cref="PasswordText.OutSize"/>.</summary>
        public const int OutSize = PasswordText.OutSize;

        /// <summary><see cref="PasswordText.Encrypt(string, string)"/>.</summary>
        public static string Encrypt(string key, string password)
        {
            return PasswordText.Encrypt(key, password);
        }

        /// <summary><see cref="PasswordText.EncryptBytes"/>: in 1.2.0 this took any bytes.</summary>
        public static string Encrypt(byte[] key, byte[] password)
        {
            return PasswordText.EncryptBytes(key, password);
        }

        /// <summary><see cref="PasswordText.Decrypt"/>.</summary>
        public static string Decrypt(string key, string text)
        {
            return PasswordText.Decrypt(key, text);
        }

        /// <summary><see cref="PasswordText.DecryptBytes"/>.</summary>
        public static byte[] DecryptBytes(byte[] key, byte[] text)
        {
            return PasswordText.DecryptBytes(key, text);
        }
    }
}
