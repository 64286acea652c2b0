#!/usr/bin/env bash
# manual_codes_test.sh HEADER PAGE...: every manual page lists exactly the
# result codes of the header's enum, each with its number.
set -euo pipefail
header=$1
shift
expected=$(sed -n 's/^ *\(ZELTCRYPT_[A-Z_]*\) = \([0-9]*\),\{0,1\} .*/\2 \1/p' "$header" | sort)
[ "$(wc -l <<<"$expected")" -ge 6 ] || { echo "no result codes read from $header"; exit 1; }
for page in "$@"; do
    listed=$(sed -n 's/^\.B \([0-9]*\) (\(ZELTCRYPT_[A-Z_]*\))$/\1 \2/p' "$page" | sort)
    if [ "$listed" != "$expected" ]; then
        diff <(echo "$expected") <(echo "$listed") || true
        echo "$page does not list the header's result codes (< the header, > the page)"
        exit 1
    fi
done
echo "the manual pages list the header's $(wc -l <<<"$expected") result codes"
