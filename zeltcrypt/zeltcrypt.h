/*
 * zeltcrypt: short passwords kept in a printable, reversible, enciphered form.
 *
 * A key text (at most 32 characters, of which the first 16 bytes are the
 * IDEA key and the first 8 also the CBC initialisation vector) and a
 * password (at most 24 characters) become the encrypted password text:
 * the password filled with spaces to a multiple of 8 bytes, enciphered with
 * IDEA in CBC mode and written as standard Base64 with "=" padding.
 *
 *   password length   0     1-8   9-16   17-24
 *   text length       0     12    24     32
 *
 * The same key text and password always give the same text. The text has
 * no checksum: a wrong key text or a damaged text decrypts "successfully" to
 * bytes that are not the password.
 *
 * Both functions take (key text, input text, output buffer, its size),
 * return a result code, keep no state and may be called from any number of
 * threads at once as long as concurrent calls do not share an output buffer.
 * Strings are zero-terminated 8-bit strings; no character set conversion
 * takes place: key texts and passwords are bytes. The zeltcrypt tool hands
 * over UTF-8 on every platform, so a host that passes the ANSI code page's
 * bytes (CP1252 on a western Windows) gets other texts for non-ASCII input.
 *
 * Output convention: on success exactly outSize bytes of out are written,
 * as strncpy would write them: the result, then zero bytes to the end of
 * the buffer. A result as long as outSize has no terminating zero; a buffer
 * of 33 bytes always receives the whole result and a terminating zero.
 * On failure out is left untouched (see DecryptPassword for the one
 * exception). Neither function allocates memory, so both work in a host
 * that has run out of it, before its initialisation and during its exit.
 */
#ifndef ZELTCRYPT_ZELTCRYPT_H
#define ZELTCRYPT_ZELTCRYPT_H

/* The version of this header and of the library built from it. */
#define ZELTCRYPT_VERSION_MAJOR 1
#define ZELTCRYPT_VERSION_MINOR 3
#define ZELTCRYPT_VERSION_PATCH 0
#define ZELTCRYPT_VERSION_STRING "1.3.0-dev"

/* Limits, in characters (bytes before the terminating zero). */
#define ZELTCRYPT_KEY_TEXT_MAX 32 /* longest key text */
#define ZELTCRYPT_PASSWORD_MAX 24 /* longest password */
#define ZELTCRYPT_TEXT_MAX 32     /* longest encrypted password text */
/* An output size that always receives the whole result and a zero byte. */
#define ZELTCRYPT_OUT_SIZE 33
/* The bytes of a key text that make the key (a shorter one is filled with
 * zero bytes); the first 8 are also the initialisation vector. */
#define ZELTCRYPT_KEY_BYTES 16
/* The length of the text that a password of n characters gives, n from 0
 * to 24: n filled to whole 8-byte blocks, then 4 characters for every 3
 * bytes begun (0, 12, 24 or 32, as the table above says). */
#define ZELTCRYPT_TEXT_LENGTH(n) ((((n) + 7) / 8 * 8 + 2) / 3 * 4)

#if defined(_WIN32) && defined(ZELTCRYPT_STATIC)
#  define ZELTCRYPT_API
#elif defined(_WIN32)
#  if defined(ZELTCRYPT_BUILDING)
#    define ZELTCRYPT_API __declspec(dllexport)
#  else
#    define ZELTCRYPT_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__)
#  define ZELTCRYPT_API __attribute__((visibility("default")))
#else
#  define ZELTCRYPT_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes, tested in this order; the first condition that holds
 * decides. Each comment is the code's meaning, in the words that the
 * bindings give it (the Python module takes them from here at build time;
 * a test holds the C# class and the manual pages to them). Code 5 is
 * reserved: with the arguments that the exports pass it, the cipher step
 * cannot fail. */
enum {
    ZELTCRYPT_OK = 0,             /* success */
    ZELTCRYPT_BAD_ARGUMENT = 1,   /* a null argument or an output size of 0 or less */
    ZELTCRYPT_KEY_TOO_LONG = 2,   /* the key text is longer than 32 bytes */
    ZELTCRYPT_INPUT_TOO_LONG = 3, /* the password is longer than 24 bytes, or the text longer than 32 */
    ZELTCRYPT_OUT_TOO_SMALL = 4,  /* the output buffer is too small */
    ZELTCRYPT_FAILED = 5          /* the cipher step failed */
};

/*
 * EncryptPassword enciphers password under key and writes the encrypted
 * password text (0, 12, 24 or 32 characters) into out, by the output
 * convention. Returns 0 (ZELTCRYPT_OK), or: 1 (ZELTCRYPT_BAD_ARGUMENT) if
 * key, password or out is null or outSize <= 0; 2 (ZELTCRYPT_KEY_TOO_LONG)
 * if key is longer than 32 characters; 3 (ZELTCRYPT_INPUT_TOO_LONG) if
 * password is longer than 24; 4 (ZELTCRYPT_OUT_TOO_SMALL) if outSize is
 * smaller than the text that password yields (12, 24 or 32; an empty
 * password needs only outSize >= 1 and gives an all-zero out); 5
 * (ZELTCRYPT_FAILED) if the cipher step failed, which it cannot. Trailing
 * spaces of the password do not survive decryption.
 */
ZELTCRYPT_API int EncryptPassword(const char *key, const char *password,
                                  char *out, int outSize);

/*
 * DecryptPassword deciphers an encrypted password text under key and writes
 * the password, without trailing spaces, into out by the output convention.
 * Returns 0 (ZELTCRYPT_OK), or: 1 (ZELTCRYPT_BAD_ARGUMENT) if key, text or
 * out is null or outSize <= 0; 2 (ZELTCRYPT_KEY_TOO_LONG) if key is longer
 * than 32 characters; 3 (ZELTCRYPT_INPUT_TOO_LONG) if text is longer than
 * 32; 4 (ZELTCRYPT_OUT_TOO_SMALL) if outSize is below three quarters of the
 * text's length, rounded down (9, 18 and 24 for texts of 12, 24 and 32); 5
 * (ZELTCRYPT_FAILED) if the cipher step failed, which it cannot. An empty text
 * gives an empty password; its out[0] is cleared even when code 2 follows,
 * the one case in which a failure writes. Malformed texts are not refused but
 * decoded by fixed lenient rules; a result longer than outSize, which only
 * such a text can give, is cut with no terminating zero.
 */
ZELTCRYPT_API int DecryptPassword(const char *key, const char *text,
                                  char *out, int outSize);

#ifdef __cplusplus
}
#endif

#endif /* ZELTCRYPT_ZELTCRYPT_H */
