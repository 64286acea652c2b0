#!/usr/bin/env bash
# windows_tool_test.sh WINE-RUN PREFIX TOOL: zeltcrypt.exe under wine
# encrypts and decrypts back, with the key text from a key file and from the
# environment, and refuses an overlong password with status 1.
set -euo pipefail
run=$1 prefix=$2 tool=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'windows key text 16+\n' >"$work/app.key"
printf 'hunter2\nsecond password\n' >"$work/passwords.txt"
# Windows writes its line ends as CRLF; the texts themselves never hold a CR.
"$run" "$prefix" "$tool" encrypt --key-file "$work/app.key" "$work/passwords.txt" | tr -d '\r' >"$work/texts.txt"
[ "$(wc -l <"$work/texts.txt")" -eq 2 ] || { cat "$work/texts.txt"; exit 1; }
back=$(ZELTCRYPT_KEY="windows key text 16+" "$run" "$prefix" "$tool" decrypt "$work/texts.txt" | tr -d '\r')
[ "$back" = $'hunter2\nsecond password' ] || { echo "decrypt gave '$back'"; exit 1; }
printf '%025d\n' 0 >"$work/long.txt"
if "$run" "$prefix" "$tool" encrypt --key-file "$work/app.key" "$work/long.txt" >/dev/null 2>&1; then
    echo "an overlong password was accepted"; exit 1
fi
echo "zeltcrypt.exe converts under wine"
