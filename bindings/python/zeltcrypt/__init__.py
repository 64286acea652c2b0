"""zeltcrypt for Python hosts and deploy scripts.

Keeps short passwords as printable, reversible, enciphered texts through the
zeltcrypt shared library's two exports, loaded with ctypes:

    import zeltcrypt
    key = zeltcrypt.new_key()
    text = zeltcrypt.encrypt(key, "hunter2")
    assert zeltcrypt.decrypt(key, text) == "hunter2"

Key texts, passwords and texts may be bytes or str; a str is taken as its
UTF-8 bytes, as the zeltcrypt tool takes every key text and password.
decrypt() gives back only what is a password under the key text, by the
tool's rule, and raises NotAPasswordError otherwise (a wrong key text, most
likely); decrypt_bytes() gives the library's bytes as they are.

The library is the package's own copy (a wheel carries one), else the one
the system finds by its name (libzeltcrypt.so.1, zeltcrypt.dll); the
environment variable ZELTCRYPT_LIBRARY, or Library(path), names another.
"""
from __future__ import annotations

import ctypes
import os
import secrets
import sys
from typing import Callable, Optional, Union

from ._header import KEY_BYTES, MEANINGS, OUT_SIZE
from ._version import __version__

__all__ = ["Error", "NotAPasswordError", "Library", "encrypt", "decrypt", "decrypt_bytes", "new_key",
           "OUT_SIZE", "KEY_BYTES", "MEANINGS", "__version__"]

Text = Union[str, bytes, bytearray]

_ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"


class Error(ValueError):
    """A value the library refused: its result code and the code's meaning."""

    code: Optional[int]
    meaning: str

    def __init__(self, code: Optional[int], meaning: Optional[str] = None) -> None:
        self.code = code
        if meaning is None:
            meaning = MEANINGS.get(code or 0, "an unexpected result code")
        self.meaning = meaning
        detail = f" (result code {code})" if code is not None else ""
        super().__init__(f"zeltcrypt: {self.meaning}{detail}")


class NotAPasswordError(Error):
    """A text that decrypts to no password under the key text: not one that
    an encryptor wrote, or a result that is not UTF-8 text without control
    characters that encrypts back to the text. The zeltcrypt tool refuses
    such lines in the same words."""

    def __init__(self, meaning: str) -> None:
        super().__init__(None, meaning)


_NOT_CANONICAL = "not canonical: no encryptor wrote this text"
# The padded length of the password that a text of each length holds.
_PADDED_LENGTHS = {0: 0, 12: 8, 24: 16, 32: 24}
_NOT_A_PASSWORD = "not a password under this key text (wrong key?)"


def _library_name() -> str:
    if sys.platform == "win32":
        return "zeltcrypt.dll"
    if sys.platform == "darwin":
        return "libzeltcrypt.1.dylib"
    return "libzeltcrypt.so.1"


def _bytes(value: Text, what: str) -> bytes:
    if isinstance(value, str):
        value = value.encode("utf-8")
    if not isinstance(value, (bytes, bytearray)):
        raise TypeError(f"{what} must be bytes or str, not {type(value).__name__}")
    if b"\0" in value:
        raise ValueError(f"{what} holds a zero byte, which ends it for the library")
    return bytes(value)


def _key(value: Text) -> bytes:
    key = _bytes(value, "the key text")
    if not key:
        raise ValueError("the key text is empty")
    return key


def _is_canonical(text: bytes) -> bool:
    """Whether text is exactly what an encryptor writes for some password."""
    if len(text) not in _PADDED_LENGTHS:
        return False
    if not text:
        return True
    pads = (3 - _PADDED_LENGTHS[len(text)] % 3) % 3
    body = text[:len(text) - pads]
    if any(chr(c) not in _ALPHABET for c in body) or text[len(body):] != b"=" * pads:
        return False
    # The bits of the last character that fill no byte must be zero.
    return pads == 0 or _ALPHABET.index(chr(body[-1])) & (3 if pads == 1 else 15) == 0


def _is_text(password: bytes) -> bool:
    """UTF-8 text without C0 or C1 control characters (DEL included)."""
    try:
        decoded = password.decode("utf-8")
    except UnicodeDecodeError:
        return False
    return not any(ord(c) < 0x20 or 0x7F <= ord(c) <= 0x9F for c in decoded)


class Library:
    """The shared library: at path, $ZELTCRYPT_LIBRARY, the package's own
    copy or the system's, the first of them that is given or present."""

    path: str

    def __init__(self, path: Optional[str] = None) -> None:
        own = os.path.join(os.path.dirname(os.path.abspath(__file__)), _library_name())
        self.path = path or os.environ.get("ZELTCRYPT_LIBRARY") or (own if os.path.exists(own) else _library_name())
        self._library = ctypes.CDLL(self.path)
        for name in ("EncryptPassword", "DecryptPassword"):
            function = getattr(self._library, name)
            function.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int]
            function.restype = ctypes.c_int

    def _call(self, function: Callable[..., int], key: bytes, value: bytes) -> bytes:
        out = ctypes.create_string_buffer(OUT_SIZE)
        try:
            code = function(key, value, out, OUT_SIZE)
            if code != 0:
                raise Error(code)
            return out.value
        finally:
            ctypes.memset(out, 0, OUT_SIZE)

    def encrypt(self, key: Text, password: Text) -> str:
        """The encrypted password text of password under key."""
        return self._call(self._library.EncryptPassword, _key(key),
                          _bytes(password, "the password")).decode("ascii")

    def decrypt_bytes(self, key: Text, text: Text) -> bytes:
        """The bytes that text decrypts to under key, as the library gives
        them: its lenient decoder takes any text, and a wrong key text gives
        other bytes."""
        return self._call(self._library.DecryptPassword, _key(key), _bytes(text, "the text"))

    def decrypt(self, key: Text, text: Text) -> str:
        """The password that text holds under key. Raises NotAPasswordError
        for a text that no encryptor wrote, and for a result that is not a
        password under this key text."""
        key_bytes, text_bytes = _key(key), _bytes(text, "the text")
        if len(text_bytes) <= 32 and not _is_canonical(text_bytes):
            raise NotAPasswordError(_NOT_CANONICAL)
        password = self.decrypt_bytes(key_bytes, text_bytes)
        padded = password.ljust(_PADDED_LENGTHS[len(text_bytes)], b" ")
        if not _is_text(password) or self.encrypt(key_bytes, padded).encode("ascii") != text_bytes:
            raise NotAPasswordError(_NOT_A_PASSWORD)
        return password.decode("utf-8")


def new_key() -> str:
    """A fresh key text, as `zeltcrypt new-key` makes one: 16 characters of
    the Base64 alphabet from the system's generator, 96 random bits."""
    return "".join(_ALPHABET[b & 63] for b in secrets.token_bytes(KEY_BYTES))


_shared: Optional[Library] = None


def _library() -> Library:
    global _shared
    if _shared is None:
        _shared = Library()
    return _shared


def encrypt(key: Text, password: Text) -> str:
    """The encrypted password text of password under key."""
    return _library().encrypt(key, password)


def decrypt(key: Text, text: Text) -> str:
    """The password that text holds under key (see Library.decrypt)."""
    return _library().decrypt(key, text)


def decrypt_bytes(key: Text, text: Text) -> bytes:
    """The bytes that text decrypts to under key, unjudged."""
    return _library().decrypt_bytes(key, text)
