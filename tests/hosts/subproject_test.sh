#!/usr/bin/env bash
# subproject_test.sh SOURCE: builds an outside project that takes zeltcrypt
# in with add_subdirectory, and runs its program.
set -euo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake -S "$source/tests/hosts/subproject" -B "$work" -DZELTCRYPT_SOURCE_DIR="$source" \
    -DCMAKE_BUILD_TYPE=Release >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
cmake --build "$work" --target consumer -j 2 >>"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
text=$("$work/consumer")
[ ${#text} -eq 12 ] || { echo "consumer printed '$text'"; exit 1; }
echo "subproject consumer works"
