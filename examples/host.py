#!/usr/bin/env python3
"""Example Python host: encrypts the password read from standard input
under the key text in KEY_FILE with the zeltcrypt module (bindings/python,
or the wheel), prints the text, then decrypts it again and prints what comes
back.

    python3 host.py KEY_FILE < password

The module finds the library itself: its own copy in a wheel, else the
system's, else the one that ZELTCRYPT_LIBRARY names.
"""
import sys
from typing import List

import zeltcrypt


def main(argv: List[str]) -> int:
    if len(argv) != 2:
        print(f"usage: {argv[0]} KEY_FILE < password", file=sys.stderr)
        return 2
    try:
        with open(argv[1], encoding="utf-8") as key_file:
            key = key_file.readline().rstrip("\r\n")
    except OSError as error:
        print(f"{argv[1]}: {error.strerror}", file=sys.stderr)
        return 1
    password = sys.stdin.readline().rstrip("\r\n")
    try:
        text = zeltcrypt.encrypt(key, password)
        # decrypt gives back only a password under this key text, by the
        # zeltcrypt tool's rule; decrypt_bytes gives the library's bytes.
        print(f"encrypted: {text}\ndecrypted: {zeltcrypt.decrypt(key, text)}")
    except zeltcrypt.Error as error:
        print(error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
