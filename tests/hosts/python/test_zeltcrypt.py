"""The Python module against the frozen answers of an independent
implementation, the tool's rule for what it encrypts, and its errors. Run
with the library named by ZELTCRYPT_LIBRARY (or its own copy, from a wheel)
and the vectors by ZELTCRYPT_VECTORS."""
import os
import pickle
import re
import subprocess
import sys
import traceback
import unittest
import warnings

import zeltcrypt

KEY = "sixteen-byte key"
LONG_KEY_WARNING = "the key text has {} bytes; only its first 16 make the key"
SPACES_WARNING = "the password ends in spaces; they will not come back on decryption"


def frozen_rows():
    with open(os.environ["ZELTCRYPT_VECTORS"], encoding="ascii") as rows:
        for line in rows:
            if line.startswith("#") or not line.strip():
                continue
            yield line.rstrip("\n").split("\t")


def warned(function, *args):
    """function's result and the messages of the ZeltcryptWarnings it gave,
    each checked to name the caller's line, here."""
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        result = function(*args)
    for warning in caught:
        assert warning.category is zeltcrypt.ZeltcryptWarning, warning
        assert warning.filename == __file__, f"the warning names {warning.filename}:{warning.lineno}"
    return result, [str(warning.message) for warning in caught]


class FrozenAnswers(unittest.TestCase):
    def test_both_exports_give_every_frozen_answer(self):
        rows = 0
        for kind, key, given, expected in frozen_rows():
            key = bytes.fromhex(key)
            rows += 1
            if not key:  # the library takes it; the module, as the tool, refuses it
                with self.assertRaises(zeltcrypt.Error):
                    zeltcrypt.encrypt_bytes(key, bytes.fromhex(given)) if kind == "E" else zeltcrypt.decrypt_bytes(key, given)
                continue
            if kind == "E":
                self.assertEqual(warned(zeltcrypt.encrypt_bytes, key, bytes.fromhex(given)), (expected, []))
            else:
                self.assertEqual(zeltcrypt.decrypt_bytes(key, bytes.fromhex(given)), bytes.fromhex(expected))
        self.assertEqual(rows, 2000)

    def test_encrypt_gives_the_frozen_answer_or_refuses_what_decrypt_would(self):
        taken = refused = 0
        for kind, key, given, expected in frozen_rows():
            key, password = bytes.fromhex(key), bytes.fromhex(given)
            if kind != "E" or not key:
                continue
            try:
                text, said = warned(zeltcrypt.encrypt, key, password)
            except zeltcrypt.Error as e:
                self.assertIsNone(e.code)
                if b"\n" in key or b"\r" in key:
                    self.assertIn("line break", e.meaning)
                else:
                    self.assertRaises(zeltcrypt.NotAPasswordError, zeltcrypt.decrypt, key, expected)
                refused += 1
                continue
            self.assertEqual(text, expected)
            self.assertEqual(zeltcrypt.decrypt(key, text).encode(), password.rstrip(b" "))
            self.assertEqual(said, [LONG_KEY_WARNING.format(len(key))] * (len(key) > 16)
                             + [SPACES_WARNING] * password.endswith(b" "))
            taken += 1
        self.assertGreater(taken, 100)
        self.assertGreater(refused, 100)


class TheToolsRule(unittest.TestCase):
    def test_encrypt_refuses_what_decrypt_would_not_give_back(self):
        cases = [  # key text, password, what is said
            (KEY, "tab\there", "the password holds control characters"),
            (KEY, "bell\a", "the password holds control characters"),
            (KEY, "cr\r", "the password holds control characters"),
            (KEY, "del\x7f", "the password holds control characters"),
            (KEY, "c1\x85", "the password holds control characters"),
            (KEY, "c1\x9f", "the password holds control characters"),
            (KEY, b"latin1 caf\xe9", "the password is not UTF-8 text"),
            (KEY, b"overlong \xc0\xaf", "the password is not UTF-8 text"),
            (KEY, b"surrogate \xed\xa0\x80", "the password is not UTF-8 text"),
            (KEY, b"beyond \xf4\x90\x80\x80", "the password is not UTF-8 text"),
            (KEY, b"cut \xe2\x82", "the password is not UTF-8 text"),
            (KEY, "lone \udcff", "the password holds a lone surrogate"),
            (KEY, "high \ud83d", "the password holds a lone surrogate"),
            (KEY, "zero\0byte", "the password holds a zero byte"),
            ("key \udcc3\udca9", "pw", "the key text holds a lone surrogate"),
            ("key file line\n", "pw", "the key text holds a line break"),
            ("key\r\n", "pw", "the key text holds a line break"),
            ("", "pw", "the key text is empty"),
            ("ke\0y", "pw", "the key text holds a zero byte"),
        ]
        for key, password, says in cases:
            with self.subTest(key=key, password=password):
                with self.assertRaises(zeltcrypt.Error) as caught:
                    zeltcrypt.encrypt(key, password)
                self.assertIsNone(caught.exception.code)
                self.assertTrue(caught.exception.meaning.startswith(says), caught.exception.meaning)

    def test_encrypt_takes_text_and_warns_of_what_is_lost(self):
        cases = [  # key text, password, warnings
            (KEY, "hunter2", []),
            (KEY, "nbsp\xa0and U+10FFFF \U0010ffff", []),
            (KEY, "", []),
            ("short", "pw", []),
            ("key ends in a space ", "pw", [LONG_KEY_WARNING.format(20)]),
            (b"\xff\xfe raw key bytes", "pw", []),
            ("x" * 17, "pw", [LONG_KEY_WARNING.format(17)]),
            ("x" * 32, "spaced  ", [LONG_KEY_WARNING.format(32), SPACES_WARNING]),
            (KEY, " ", [SPACES_WARNING]),
            (KEY, "inner space", []),
        ]
        for key, password, says in cases:
            with self.subTest(key=key, password=password):
                text, said = warned(zeltcrypt.encrypt, key, password)
                self.assertEqual(said, says)
                self.assertEqual(text, zeltcrypt.encrypt_bytes(key, password))
                expected = password if isinstance(password, str) else password.decode()
                self.assertEqual(zeltcrypt.decrypt(key, text), expected.rstrip(" "))
        # Through a Library of its own, the warning names the caller too.
        self.assertEqual(warned(zeltcrypt.Library().encrypt, KEY, "x ")[1], [SPACES_WARNING])

    def test_what_the_library_refuses_draws_no_warning(self):
        with warnings.catch_warnings():
            warnings.simplefilter("error")
            with self.assertRaises(zeltcrypt.Error) as caught:
                zeltcrypt.encrypt("k" * 33, "pw ")
            self.assertEqual(caught.exception.code, 2)
            text = zeltcrypt.encrypt_bytes("k" * 20, "raw  ")
            self.assertEqual(zeltcrypt.decrypt("k" * 20, text), "raw")

    def test_encrypt_bytes_takes_any_bytes_and_decrypt_bytes_gives_them_back(self):
        for password in (b"caf\xe9", b"\x01\x7f\x85\r\n", b"\xed\xa0\x80"):
            text = zeltcrypt.encrypt_bytes("line\n", password)
            self.assertEqual(zeltcrypt.decrypt_bytes("line\n", text), password)
            self.assertRaises(zeltcrypt.NotAPasswordError, zeltcrypt.decrypt, "line\n", text)


class Secrets(unittest.TestCase):
    def test_no_refusal_carries_a_password_or_key_text(self):
        secret = "s3cr3t"
        text = zeltcrypt.encrypt(KEY, "hunter2")
        cases = [
            (zeltcrypt.encrypt, secret + "\udcff", "pw"),
            (zeltcrypt.encrypt, KEY, secret + "\udcff"),
            (zeltcrypt.encrypt_bytes, secret + "\ud800", "pw"),
            (zeltcrypt.encrypt_bytes, KEY, secret + "\ud800"),
            (zeltcrypt.decrypt, secret + "\udc80", text),
            (zeltcrypt.decrypt_bytes, secret + "\udc80", text),
            (zeltcrypt.encrypt, secret + "\0", "pw"),
            (zeltcrypt.encrypt, KEY, secret + "\0"),
            (zeltcrypt.encrypt, KEY, secret + "\x7f"),
            (zeltcrypt.encrypt, KEY, (secret + "\xe9").encode("latin-1")),
            (zeltcrypt.encrypt, secret + "\n", "pw"),
            (zeltcrypt.encrypt, secret * 6, "pw"),
            (zeltcrypt.encrypt, KEY, secret * 5),
            (zeltcrypt.decrypt, secret, text),
        ]
        for function, key, value in cases:
            with self.subTest(function=function.__name__, key=key, value=value):
                with self.assertRaises(zeltcrypt.Error) as caught:
                    function(key, value)
                e = caught.exception
                shown = [str(e), repr(e), repr(e.args), "".join(traceback.format_exception_only(type(e), e)), e.meaning]
                for form in shown:
                    self.assertNotIn(secret, form)
                self.assertIsNone(e.__cause__)
                self.assertIsNone(e.__context__)


class Conversions(unittest.TestCase):
    def test_str_is_taken_as_utf8(self):
        text = zeltcrypt.encrypt("Schlüssel für", "pässwort")
        self.assertEqual(text, zeltcrypt.encrypt("Schlüssel für".encode(), "pässwort".encode()))
        self.assertEqual(zeltcrypt.decrypt("Schlüssel für", text), "pässwort")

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
                 (KEY, zeltcrypt.encrypt_bytes(KEY, b"caf\xe9"), "not a password under this key text (wrong key?)")]
        for key, given, says in cases:
            with self.assertRaises(zeltcrypt.NotAPasswordError) as caught:
                zeltcrypt.decrypt(key, given)
            self.assertEqual(caught.exception.meaning, says)
            self.assertIsNone(caught.exception.code)
        self.assertEqual(zeltcrypt.decrypt_bytes(KEY, zeltcrypt.encrypt_bytes(KEY, b"caf\xe9")), b"caf\xe9")

    def test_errors_cross_to_another_process_as_they_were(self):
        for error in (zeltcrypt.Error(3), zeltcrypt.Error(None, "the key text is empty"),
                      zeltcrypt.NotAPasswordError("not canonical: no encryptor wrote this text")):
            copy = pickle.loads(pickle.dumps(error))
            self.assertIs(type(copy), type(error))
            self.assertEqual((copy.code, copy.meaning, copy.args), (error.code, error.meaning, error.args))

    def test_decrypt_warns_of_nothing(self):
        stored = [(key, zeltcrypt.encrypt_bytes(key, password)) for key, password in
                  [(KEY, "trailing  "), ("k" * 20, "pw"), ("key text\n", "pw")]]
        with warnings.catch_warnings():
            warnings.simplefilter("error")
            for key, text in stored:
                zeltcrypt.decrypt(key, text)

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

    def test_a_wrong_type_is_a_type_error(self):
        for function in (zeltcrypt.encrypt, zeltcrypt.encrypt_bytes, zeltcrypt.decrypt, zeltcrypt.decrypt_bytes):
            with self.assertRaises(TypeError):
                function(KEY, 1234)

    def test_a_library_named_by_path(self):
        library = zeltcrypt.Library(zeltcrypt.Library().path)
        self.assertEqual(library.decrypt(KEY, library.encrypt(KEY, "hunter2")), "hunter2")
        with self.assertRaises(OSError):
            zeltcrypt.Library("/nonexistent/libzeltcrypt.so.1")


class Import(unittest.TestCase):
    def test_an_import_loads_neither_ctypes_nor_the_library(self):
        probe = ("import sys; before = set(sys.modules); import zeltcrypt; "
                 "print(' '.join(sorted(set(sys.modules) - before)))")
        run = subprocess.run([sys.executable, "-c", probe], capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        loaded = run.stdout.split()
        self.assertEqual([m for m in loaded if not m.startswith("zeltcrypt") and m != "__future__"], [])


if __name__ == "__main__":
    unittest.main()
