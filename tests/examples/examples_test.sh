#!/usr/bin/env bash
# examples_test.sh VECTORS COMMAND...: an example host, run as COMMAND
# app.key with a password on standard input, prints the frozen text of the
# password under the key text, and then the password again; for the first
# rows of VECTORS whose key text and password are printable and that the
# bindings' encrypt takes without a word (key texts of 1 to 16 characters,
# passwords that do not end in a space, texts of each length), in key files whose line ends
# with LF and with CRLF by turns; and it takes a key file as the zeltcrypt
# tool does, a byte order mark as part of the key text.
set -euo pipefail
vectors=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"  # the key file by a relative name, which wine maps too
export LC_ALL=C
Unhex() { printf "$(sed 's/../\\x&/g' <<<"$1")"; }
# Expect KEY_LINE PASSWORD TEXT COMMAND...: COMMAND app.key, with KEY_LINE
# in app.key and PASSWORD on standard input, prints TEXT and PASSWORD.
Expect() {
    local key=$1 password=$2 text=$3 got expected
    shift 3
    printf '%s\n' "$key" >app.key
    printf '%s\n' "$password" >password
    got=$("$@" app.key <password | tr -d '\r') || { echo "failed on key text '$key', password '$password'"; exit 1; }
    expected=$(printf 'encrypted: %s\ndecrypted: %s' "$text" "$password")
    if [ "$got" != "$expected" ]; then
        printf 'key text %s, password %s:\nexpected\n%s\ngot\n%s\n' "$key" "$password" "$expected" "$got"
        exit 1
    fi
}
printable='2[1-9a-f]|[3-6][0-9a-f]|7[0-9a-e]'
rows=0
while IFS=$'\t' read -r kind key password text; do
    [ "$kind" = E ] || continue
    # Printable by their bytes, before any is decoded (a shell drops a last
    # line break).
    [[ $key =~ ^($printable)+$ && $password =~ ^($printable)+$ ]] || continue
    [[ ${#key} -le 32 && $password != *20 ]] || continue
    key=$(Unhex "$key") password=$(Unhex "$password")
    Expect "$key$([ $((rows % 2)) -eq 0 ] || printf '\r')" "$password" "$text" "$@"
    rows=$((rows + 1))
    [ "$rows" -lt 12 ] || break
done <"$vectors"
[ "$rows" -eq 12 ] || { echo "only $rows printable rows in $vectors"; exit 1; }
# The tool's text for this key file, which warns of the mark and keeps it.
Expect $'\xef\xbb\xbfkey, a BOM' hunter2 KKIRbuc62WM= "$@"
echo "$*: the frozen text of $rows passwords, and each password back; a key file's byte order mark kept"
