"""The Python module against the frozen answers of an independent
implementation, and its errors. Run with the library named by
ZELTCRYPT_LIBRARY and the vectors by ZELTCRYPT_VECTORS."""
import os
import unittest

import zeltcrypt

KEY = "a key text of 24 chars!!"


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
            if kind == "E":
                self.assertEqual(zeltcrypt.encrypt(key, bytes.fromhex(given)), expected)
            else:
                self.assertEqual(zeltcrypt.decrypt_bytes(key, bytes.fromhex(given)), bytes.fromhex(expected))
            rows += 1
        self.assertEqual(rows, 2000)


class Conversions(unittest.TestCase):
    def test_str_is_taken_as_utf8(self):
        text = zeltcrypt.encrypt("Schlüssel für alle!", "pässwort")
        self.assertEqual(text, zeltcrypt.encrypt("Schlüssel für alle!".encode(), "pässwort".encode()))
        self.assertEqual(zeltcrypt.decrypt("Schlüssel für alle!", text), "pässwort")

    def test_result_codes_are_one_exception_with_the_meaning(self):
        cases = [("k" * 33, "pw", zeltcrypt.encrypt, 2, "key text"),
                 (KEY, "p" * 25, zeltcrypt.encrypt, 3, "24 bytes"),
                 (KEY, "A" * 33, zeltcrypt.decrypt, 3, "longer than 32")]
        for key, value, function, code, says in cases:
            with self.assertRaises(zeltcrypt.Error) as caught:
                function(key, value)
            self.assertEqual(caught.exception.code, code)
            self.assertIn(says, str(caught.exception))

    def test_what_the_library_cannot_take_is_refused_before_it(self):
        with self.assertRaises(ValueError):
            zeltcrypt.encrypt(KEY, "pass\0word")
        with self.assertRaises(TypeError):
            zeltcrypt.encrypt(KEY, 1234)

    def test_a_library_named_by_path(self):
        library = zeltcrypt.Library(os.environ["ZELTCRYPT_LIBRARY"])
        self.assertEqual(library.decrypt(KEY, library.encrypt(KEY, "hunter2")), "hunter2")
        with self.assertRaises(OSError):
            zeltcrypt.Library("/nonexistent/libzeltcrypt.so.1")


if __name__ == "__main__":
    unittest.main()
