"""The Python module against the frozen answers of an independent
implementation, and its errors. Run with the library named by
ZELTCRYPT_LIBRARY (or its own copy, from a wheel) and the vectors by
ZELTCRYPT_VECTORS."""
import os
import re
import unittest

import zeltcrypt

KEY = "sixteen-byte key"


def frozen_rows():
    with open(os.environ["ZELTCRYPT_VECTORS"], encoding="ascii") as rows:
        for line in rows:
            if line.startswith("#") or not line.strip():
                continue
            yield line.rstrip("\n").split("\t")


class FrozenAnswers(unittest.TestCase):
    def test_both_exports_give_every_frozen_answer(self):
        rows = 0
        for kind, key, given, expected in frozen_rows():
            key = bytes.fromhex(key)
            rows += 1
            if not key:  # the library takes it; the module, as the tool, refuses it
                with self.assertRaises(ValueError):
                    zeltcrypt.encrypt(key, bytes.fromhex(given)) if kind == "E" else zeltcrypt.decrypt_bytes(key, given)
                continue
            if kind == "E":
                self.assertEqual(zeltcrypt.encrypt(key, bytes.fromhex(given)), expected)
            else:
                self.assertEqual(zeltcrypt.decrypt_bytes(key, bytes.fromhex(given)), bytes.fromhex(expected))
        self.assertEqual(rows, 2000)


class Conversions(unittest.TestCase):
    def test_str_is_taken_as_utf8(self):
        text = zeltcrypt.encrypt("Schlüssel für alle!", "pässwort")
        self.assertEqual(text, zeltcrypt.encrypt("Schlüssel für alle!".encode(), "pässwort".encode()))
        self.assertEqual(zeltcrypt.decrypt("Schlüssel für alle!", text), "pässwort")

    def test_result_codes_are_one_value_error_with_the_meaning(self):
        cases = [("k" * 33, "pw", zeltcrypt.encrypt, 2, "key text"),
                 (KEY, "p" * 25, zeltcrypt.encrypt, 3, "24 bytes"),
                 (KEY, "A" * 33, zeltcrypt.decrypt, 3, "longer than 32")]
        for key, value, function, code, says in cases:
            with self.assertRaises(zeltcrypt.Error) as caught:
                function(key, value)
            self.assertIsInstance(caught.exception, ValueError)
            self.assertEqual(caught.exception.code, code)
            self.assertIn(says, caught.exception.meaning)
            self.assertIn(says, str(caught.exception))

    def test_what_is_no_password_under_the_key_is_refused_in_the_tools_words(self):
        text = zeltcrypt.encrypt(KEY, "hunter2")
        cases = [("not the key text", text, "not a password under this key text (wrong key?)"),
                 (KEY, text + "=", "not canonical: no encryptor wrote this text"),
                 (KEY, zeltcrypt.encrypt(KEY, "first") + zeltcrypt.encrypt(KEY, "other"),
                  "not canonical: no encryptor wrote this text"),
                 (KEY, zeltcrypt.encrypt(KEY, b"caf\xe9"), "not a password under this key text (wrong key?)")]
        for key, given, says in cases:
            with self.assertRaises(zeltcrypt.NotAPasswordError) as caught:
                zeltcrypt.decrypt(key, given)
            self.assertEqual(caught.exception.meaning, says)
            self.assertIsNone(caught.exception.code)
        self.assertEqual(zeltcrypt.decrypt_bytes(KEY, zeltcrypt.encrypt(KEY, b"caf\xe9")), b"caf\xe9")
        self.assertEqual(zeltcrypt.decrypt(KEY, zeltcrypt.encrypt(KEY, "trailing  ")), "trailing")

    def test_new_keys_are_16_alphabet_characters_and_fresh(self):
        keys = {zeltcrypt.new_key() for _ in range(20)}
        self.assertEqual(len(keys), 20)
        for key in keys:
            self.assertRegex(key, r"^[A-Za-z0-9+/]{16}$")
            self.assertEqual(zeltcrypt.decrypt(key, zeltcrypt.encrypt(key, "pw")), "pw")

    def test_the_version_is_the_headers(self):
        header = os.environ.get("ZELTCRYPT_HEADER")
        if not header:
            self.skipTest("ZELTCRYPT_HEADER names no header")
        with open(header, encoding="ascii") as text:
            version = re.search(r'#define ZELTCRYPT_VERSION_STRING "([^"]+)"', text.read()).group(1)
        # PEP 440's form of it: 1.3.0 for a release, 1.3.0.devN+gHASH past one.
        release, _, word = version.partition("-")
        if word:
            self.assertRegex(zeltcrypt.__version__, "^" + re.escape(f"{release}.{word}") + r"[0-9]+(\+g[0-9a-f]+)?$")
        else:
            self.assertEqual(zeltcrypt.__version__, version)

    def test_what_the_library_cannot_take_is_refused_before_it(self):
        with self.assertRaises(ValueError):
            zeltcrypt.encrypt(KEY, "pass\0word")
        for function in (zeltcrypt.encrypt, zeltcrypt.decrypt, zeltcrypt.decrypt_bytes):
            with self.assertRaisesRegex(ValueError, "the key text is empty"):
                function("", "pw")
        with self.assertRaises(TypeError):
            zeltcrypt.encrypt(KEY, 1234)

    def test_a_library_named_by_path(self):
        library = zeltcrypt.Library(zeltcrypt.Library().path)
        self.assertEqual(library.decrypt(KEY, library.encrypt(KEY, "hunter2")), "hunter2")
        with self.assertRaises(OSError):
            zeltcrypt.Library("/nonexistent/libzeltcrypt.so.1")


if __name__ == "__main__":
    unittest.main()
