#!/usr/bin/env bash
# windows_tool_test.sh WINE-RUN PREFIX TOOL: zeltcrypt.exe under wine
# encrypts and decrypts back, with the key text from a key file and from the
# environment, and refuses an overlong password with status 1. Its outputs
# never destroy an input or a key: files are compared as files (volume and
# file index), whatever names reach them; temporary names are new each run;
# empty file names are usage errors.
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
# Status of the tool run in the work folder, so that relative names work.
Status() {
    local status=0
    (cd "$work" && "$run" "$prefix" "$tool" "$@") >/dev/null 2>"$work/err" || status=$?
    echo "$status"
}
cp "$work/texts.txt" "$work/texts.before"
for output in 'texts.txt' '.\texts.txt' 'TEXTS.TXT' 'app.key'; do
    status=$(Status decrypt --key-file app.key -o "$output" texts.txt)
    [ "$status" = 2 ] || { echo "-o $output over an input or the key: status $status"; cat "$work/err"; exit 1; }
done
cmp -s "$work/texts.txt" "$work/texts.before" || { echo "the texts were changed"; exit 1; }
grep -q 'windows key text 16+' "$work/app.key" || { echo "the key file was changed"; exit 1; }
for args in '--key-file= texts.txt' '--key-file app.key --output= texts.txt'; do
    # shellcheck disable=SC2086
    status=$(Status decrypt $args)
    [ "$status" = 2 ] || { echo "decrypt $args: status $status"; exit 1; }
done
[ "$(Status decrypt --key-file app.key -o '' texts.txt)" = 2 ] || { echo "-o '' was taken"; exit 1; }
# What a killed run of another tool might leave beside the output is no
# obstacle, and nothing is left beside it afterwards.
touch "$work/out.txt.zeltcrypt-new"
[ "$(Status decrypt --key-file app.key -o out.txt texts.txt)" = 0 ] || { cat "$work/err"; exit 1; }
[ "$(tr -d '\r' <"$work/out.txt")" = $'hunter2\nsecond password' ] || { echo "out.txt is wrong"; exit 1; }
left=$(cd "$work" && ls -a | grep -c '^out\.txt\.' || true)
[ "$left" = 1 ] || { echo "files left beside out.txt:"; ls -a "$work"; exit 1; }
# Standard input and output are binary: CRLF lines give CRLF lines, once.
printf 'hunter2\r\n' >"$work/crlf.txt"
(cd "$work" && "$run" "$prefix" "$tool" encrypt --key-file app.key crlf.txt) >"$work/crlf.out"
[ "$(od -An -c "$work/crlf.out" | tr -d ' \n')" = "$(printf '%s\\r\\n' "$(head -c 12 "$work/texts.txt")")" ] ||
    { echo "CRLF came out as:"; od -c "$work/crlf.out"; exit 1; }
# One encoding: through the exe's UTF-8 code page, a key text and a password
# are the same UTF-8 bytes from a key file, the variable and a file name in
# any script, and give the text that the tool gives on Linux.
printf 'Schl\xc3\xbcssel f\xc3\xbcr alle!\n' >"$work/umlaut.key"
printf 'p\xc3\xa4sswort\n' >"$work/$(printf '\xd0\xbf\xd0\xb0\xd1\x80\xd0\xbe\xd0\xbb\xd0\xb8').txt"
expected='NRuomgXV/hzwEhH77o8PYQ=='
cyrillic=$(printf '\xd0\xbf\xd0\xb0\xd1\x80\xd0\xbe\xd0\xbb\xd0\xb8').txt
fromFile=$(cd "$work" && "$run" "$prefix" "$tool" encrypt --key-file umlaut.key "$cyrillic" | tr -d '\r')
fromVariable=$(cd "$work" && ZELTCRYPT_KEY=$(printf 'Schl\xc3\xbcssel f\xc3\xbcr alle!') \
    "$run" "$prefix" "$tool" encrypt "$cyrillic" | tr -d '\r')
[ "$fromFile" = "$expected" ] && [ "$fromVariable" = "$expected" ] ||
    { echo "UTF-8 key texts: file '$fromFile', variable '$fromVariable', expected '$expected'"; exit 1; }
echo "zeltcrypt.exe converts under wine"
