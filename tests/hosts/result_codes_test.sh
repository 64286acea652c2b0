#!/usr/bin/env bash
# result_codes_test.sh HEADER CSHARP PAGE...: the header's enum is the one
# home of the result codes and their meanings: every manual page lists
# exactly its codes, each with its number, and the C# class gives each code
# the header's meaning word for word, as it does the output size and the
# key's bytes. (The Python module takes them from the header when it is
# built.)
set -euo pipefail
header=$1 csharp=$2
shift 2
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
meanings=$(sed -n 's|^ *ZELTCRYPT_[A-Z_]* = \([1-9][0-9]*\),\{0,1\} */\* \(.*\) \*/$|\1 \2|p' "$header")
given=$(sed -n 's|^ *case \([1-9][0-9]*\): return "\(.*\)";$|\1 \2|p' "$csharp")
if [ "$given" != "$meanings" ]; then
    diff <(echo "$meanings") <(echo "$given") || true
    echo "$csharp does not give the header's meanings (< the header, > the class)"
    exit 1
fi
for name in OUT_SIZE:OutSize KEY_BYTES:KeyBytes; do
    value=$(sed -n "s/^#define ZELTCRYPT_${name%%:*} \([0-9]*\).*/\1/p" "$header")
    grep -q "public const int ${name#*:} = $value;" "$csharp" || { echo "$csharp: ${name#*:} is not $value"; exit 1; }
done
echo "the manual pages and the C# class give the header's $(wc -l <<<"$expected") result codes"
