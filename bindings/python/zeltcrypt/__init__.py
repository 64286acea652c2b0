"""zeltcrypt for Python hosts and deploy scripts.

Keeps short passwords as printable, reversible, enciphered texts through the
zeltcrypt shared library's two exports, loaded with ctypes:

    import zeltcrypt
    key = zeltcrypt.new_key()
    text = zeltcrypt.encrypt(key, "hunter2")
    assert zeltcrypt.decrypt(key, text) == "hunter2"

Key texts, passwords and texts may be bytes or str; a str is taken as its
UTF-8 bytes, as the zeltcrypt tool takes every key text and password. A str
that UTF-8 cannot encode (a lone surrogate, as os.environ and sys.argv give
for bytes that are not UTF-8) is refused: give the bytes themselves
(os.environb, os.fsencode()).

encrypt() takes what decrypt() gives back, by the tool's rule: a password of
UTF-8 text without control characters, and a key text that a key file
could hold (no line break). It warns, with ZeltcryptWarning, of what the
tool warns of: a password that ends in spaces, which decryption drops, and
a key text over 16 bytes, of which only the first 16 make the key.
decrypt() gives back only what is a password under the key text and
raises NotAPasswordError otherwise (a wrong key text, most likely).
encrypt_bytes() and decrypt_bytes() are the library's exports as they are,
for any bytes, as the tool's --any-bytes.

Every refusal is an Error (a ValueError), and none carries a password or a
key text: not in its message, its args or a chained exception.

The library is the package's own copy (a wheel carries one), else the one
the system finds by its name (libzeltcrypt.so.1, zeltcrypt.dll); the
environment variable ZELTCRYPT_LIBRARY, or Library(path), names another. It
is loaded, and ctypes imported, on the first call, so that an import costs
a host nothing it does not use.
"""
from __future__ import annotations

import os
import sys

from ._header import KEY_BYTES, MEANINGS, OUT_SIZE
from ._version import __version__

TYPE_CHECKING = False
if TYPE_CHECKING:  # importing typing would cost more than the rest of the import
    import ctypes
    from typing import Callable, Union

    Text = Union[str, bytes, bytearray]

__all__ = ["Error", "NotAPasswordError", "ZeltcryptWarning", "Library", "encrypt", "decrypt", "encrypt_bytes",
           "decrypt_bytes", "new_key", "OUT_SIZE", "KEY_BYTES", "MEANINGS", "__version__"]

_ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"


class Error(ValueError):
    """A value refused, by the library (code is its result code) or by the
    module (code is None); meaning says why."""

    code: int | None
    meaning: str

    def __init__(self, code: int | None, meaning: str | None = None) -> None:
        self.code = code
        if meaning is None:
            meaning = MEANINGS.get(code or 0, "an unexpected result code")
        self.meaning = meaning
        detail = f" (result code {code})" if code is not None else ""
        super().__init__(f"zeltcrypt: {self.meaning}{detail}")

    # Made again from what it was made of, so that a refusal crosses to
    # another process (multiprocessing, concurrent.futures) as it was.
    def __reduce__(self) -> tuple[object, tuple[object, ...]]:
        return Error, (self.code, self.meaning)


class NotAPasswordError(Error):
    """A text that decrypts to no password under the key text: not one that
    an encryptor wrote, or a result that is not UTF-8 text without control
    characters that encrypts back to the text. The zeltcrypt tool refuses
    such lines in the same words."""

    def __init__(self, meaning: str) -> None:
        super().__init__(None, meaning)

    def __reduce__(self) -> tuple[object, tuple[object, ...]]:
        return NotAPasswordError, (self.meaning,)


class ZeltcryptWarning(UserWarning):
    """A value that encrypt() took, in part of which nothing is kept: spaces
    at a password's end, or a key text's bytes past the 16th."""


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
        try:
            return _bytes(value.encode("utf-8"), what)
        except UnicodeEncodeError:
            pass
        # Raised outside the handler, so that no chained UnicodeEncodeError
        # carries the whole value.
        advice = "; give its bytes (os.environb, os.fsencode()) if it is not UTF-8" if what == "the key text" else ""
        raise Error(None, f"{what} holds a lone surrogate, which UTF-8 cannot encode{advice}")
    if not isinstance(value, (bytes, bytearray)):
        raise TypeError(f"{what} must be bytes or str, not {type(value).__name__}")
    if b"\0" in value:
        raise Error(None, f"{what} holds a zero byte, which ends it for the library")
    return bytes(value)


def _key(value: Text) -> bytes:
    key = _bytes(value, "the key text")
    if not key:
        raise Error(None, "the key text is empty")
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


def _text_fault(password: bytes) -> str | None:
    """What keeps bytes from being text to the tool, or None: bytes that are
    not UTF-8 (a surrogate's encoding, an overlong form, a code point past
    U+10FFFF), or C0 or C1 control characters (DEL included)."""
    try:
        decoded = password.decode("utf-8")
    except UnicodeDecodeError:
        return "is not UTF-8 text"
    if any(ord(c) < 0x20 or 0x7F <= ord(c) <= 0x9F for c in decoded):
        return "holds control characters"
    return None


def _warn(message: str) -> None:
    """Warns the caller of the first frame outside this module."""
    import warnings
    level, frame = 2, sys._getframe(1)
    while frame.f_back is not None and frame.f_globals.get("__name__") == __name__:
        level, frame = level + 1, frame.f_back
    warnings.warn(message, ZeltcryptWarning, stacklevel=level)


class Library:
    """The shared library: at path, $ZELTCRYPT_LIBRARY, the package's own
    copy or the system's, the first of them that is given or present."""

    path: str
    _library: ctypes.CDLL

    def __init__(self, path: str | None = None) -> None:
        import ctypes
        own = os.path.join(os.path.dirname(os.path.abspath(__file__)), _library_name())
        self.path = path or os.environ.get("ZELTCRYPT_LIBRARY") or (own if os.path.exists(own) else _library_name())
        self._library = ctypes.CDLL(self.path)
        for name in ("EncryptPassword", "DecryptPassword"):
            function = getattr(self._library, name)
            function.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int]
            function.restype = ctypes.c_int

    def _call(self, function: Callable[..., int], key: bytes, value: bytes) -> bytes:
        import ctypes
        out = ctypes.create_string_buffer(OUT_SIZE)
        try:
            code = function(key, value, out, OUT_SIZE)
            if code != 0:
                raise Error(code)
            return out.value
        finally:
            ctypes.memset(out, 0, OUT_SIZE)

    def encrypt(self, key: Text, password: Text) -> str:
        """The encrypted password text of password under key, for a password
        that decrypt() gives back (see the module's documentation)."""
        key_bytes, password_bytes = _key(key), _bytes(password, "the password")
        if b"\n" in key_bytes or b"\r" in key_bytes:
            raise Error(None, "the key text holds a line break, which no key file or variable of the tool can hold")
        fault = _text_fault(password_bytes)
        if fault is not None:
            raise Error(None, f"the password {fault}, which decrypt would refuse")
        text = self.encrypt_bytes(key_bytes, password_bytes)
        if len(key_bytes) > KEY_BYTES:
            _warn(f"the key text has {len(key_bytes)} bytes; only its first {KEY_BYTES} make the key")
        if password_bytes.endswith(b" "):
            _warn("the password ends in spaces; they will not come back on decryption")
        return text

    def encrypt_bytes(self, key: Text, password: Text) -> str:
        """The text that the library makes of password under key, for any
        bytes but a zero byte, unjudged and without warnings: spaces at its
        end do not come back, and decrypt_bytes() gives back what decrypt()
        refuses."""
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
        if _text_fault(password) is not None or self.encrypt_bytes(key_bytes, padded).encode("ascii") != text_bytes:
            raise NotAPasswordError(_NOT_A_PASSWORD)
        return password.decode("utf-8")


def new_key() -> str:
    """A fresh key text, as `zeltcrypt new-key` makes one: 16 characters of
    the Base64 alphabet from the system's generator, 96 random bits."""
    return "".join(_ALPHABET[b & 63] for b in os.urandom(KEY_BYTES))


_shared: Library | None = None


def _library() -> Library:
    global _shared
    if _shared is None:
        _shared = Library()
    return _shared


def encrypt(key: Text, password: Text) -> str:
    """The encrypted password text of password under key (see Library.encrypt)."""
    return _library().encrypt(key, password)


def encrypt_bytes(key: Text, password: Text) -> str:
    """The library's text of password under key, unjudged (see Library.encrypt_bytes)."""
    return _library().encrypt_bytes(key, password)


def decrypt(key: Text, text: Text) -> str:
    """The password that text holds under key (see Library.decrypt)."""
    return _library().decrypt(key, text)


def decrypt_bytes(key: Text, text: Text) -> bytes:
    """The bytes that text decrypts to under key, unjudged."""
    return _library().decrypt_bytes(key, text)
