"""A host with strict typing: mypy --strict must pass on it, as it would on
any host that imports the module."""
import warnings

import zeltcrypt


def stored(key: str, password: str) -> str:
    return zeltcrypt.encrypt(key, password)


def read_back(key: str, text: str) -> str:
    try:
        return zeltcrypt.decrypt(key, text)
    except zeltcrypt.NotAPasswordError as e:
        raise SystemExit(e.meaning)
    except zeltcrypt.Error as e:
        code: "int | None" = e.code
        raise SystemExit(f"{e.meaning} ({code})")


warnings.simplefilter("error", zeltcrypt.ZeltcryptWarning)
key: str = zeltcrypt.new_key()
version: str = zeltcrypt.__version__
raw: bytes = zeltcrypt.decrypt_bytes(key.encode(), zeltcrypt.encrypt_bytes(key, b"\xff raw"))
library: zeltcrypt.Library = zeltcrypt.Library()
assert read_back(key, library.encrypt(key, b"hunter2")) == "hunter2"
