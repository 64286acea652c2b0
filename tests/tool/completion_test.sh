#!/usr/bin/env bash
# completion_test.sh COMPLETION: the bash completion offers the commands, a
# command's options, and file names whole, spaces and all.
set -euo pipefail
source "$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
touch "my passwords.txt" "my texts.txt" other
complete_words() {
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMPREPLY=()
    _zeltcrypt
    printf '%s\n' "${COMPREPLY[@]}" | sort
}
[ "$(complete_words zeltcrypt new)" = "new-key" ]
[ "$(complete_words zeltcrypt new-key --f)" = "--force" ]
[ "$(complete_words zeltcrypt encrypt my)" = $'my passwords.txt\nmy texts.txt' ]
[ "$(complete_words zeltcrypt decrypt --key-file "my p")" = "my passwords.txt" ]
echo "completion: commands, options, and file names with spaces as one word each"
