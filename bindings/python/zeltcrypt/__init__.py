"""zeltcrypt for Python hosts and deploy scripts.

Keeps short passwords as printable, reversible, enciphered texts through the
zeltcrypt shared library's two exports, loaded with ctypes:

    import zeltcrypt
    text = zeltcrypt.encrypt("the application's key text", "hunter2")
    assert zeltcrypt.decrypt("the application's key text", text) == "hunter2"

Key texts, passwords and texts may be bytes or str; a str is taken as its
UTF-8 bytes, as the zeltcrypt tool takes every key text and password. The
library is found by its name (libzeltcrypt.so.1, zeltcrypt.dll), or where
the environment variable ZELTCRYPT_LIBRARY or Library(path) says.
"""
import ctypes
import os
import sys

__all__ = ["Error", "Library", "encrypt", "decrypt", "decrypt_bytes", "OUT_SIZE"]

OUT_SIZE = 33  # ZELTCRYPT_OUT_SIZE: room for every result and a zero byte

# The header's result codes and what they mean.
_MEANINGS = {
    1: "a null argument or an output size of 0 or less",
    2: "the key text is longer than 32 bytes",
    3: "the password is longer than 24 bytes, or the text longer than 32",
    4: "the output buffer is too small",
    5: "the cipher step failed",
}


class Error(Exception):
    """A result code other than 0, with the library's meaning."""

    def __init__(self, code):
        self.code = code
        self.meaning = _MEANINGS.get(code, "an unexpected result code")
        super().__init__(f"zeltcrypt: {self.meaning} (result code {code})")


def _default_name():
    if sys.platform == "win32":
        return "zeltcrypt.dll"
    if sys.platform == "darwin":
        return "libzeltcrypt.1.dylib"
    return "libzeltcrypt.so.1"


def _bytes(value, what):
    if isinstance(value, str):
        value = value.encode("utf-8")
    if not isinstance(value, (bytes, bytearray)):
        raise TypeError(f"{what} must be bytes or str, not {type(value).__name__}")
    if b"\0" in value:
        raise ValueError(f"{what} holds a zero byte, which ends it for the library")
    return bytes(value)


class Library:
    """The shared library, loaded from path, $ZELTCRYPT_LIBRARY or its name."""

    def __init__(self, path=None):
        self.path = path or os.environ.get("ZELTCRYPT_LIBRARY") or _default_name()
        self._library = ctypes.CDLL(self.path)
        for name in ("EncryptPassword", "DecryptPassword"):
            function = getattr(self._library, name)
            function.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int]
            function.restype = ctypes.c_int

    def _call(self, function, key, value, what):
        out = ctypes.create_string_buffer(OUT_SIZE)
        try:
            code = function(_bytes(key, "the key text"), _bytes(value, what), out, OUT_SIZE)
            if code != 0:
                raise Error(code)
            return out.value
        finally:
            ctypes.memset(out, 0, OUT_SIZE)

    def encrypt(self, key, password):
        """The encrypted password text of password under key, as str."""
        return self._call(self._library.EncryptPassword, key, password, "the password").decode("ascii")

    def decrypt_bytes(self, key, text):
        """The password that text holds under key, as bytes."""
        return self._call(self._library.DecryptPassword, key, text, "the text")

    def decrypt(self, key, text):
        """The password that text holds under key, as str (UTF-8)."""
        return self.decrypt_bytes(key, text).decode("utf-8")


_shared = None


def _library():
    global _shared
    if _shared is None:
        _shared = Library()
    return _shared


def encrypt(key, password):
    """The encrypted password text of password under key, as str."""
    return _library().encrypt(key, password)


def decrypt(key, text):
    """The password that text holds under key, as str (UTF-8)."""
    return _library().decrypt(key, text)


def decrypt_bytes(key, text):
    """The password that text holds under key, as bytes."""
    return _library().decrypt_bytes(key, text)
