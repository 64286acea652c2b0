#!/usr/bin/env bash
# readme_builds_test.sh ROOT: the README's table of builds is the list that
# scripts/check runs, row for row.
set -euo pipefail
root=$1
expected=$(bash "$root/scripts/check" --list | awk -F'\t' '{ printf "| `%s` | %s |\n", $1, $2 }')
table=$(awk '/^\| Name \| What \|$/ { on = 1; next } on && /^\|---/ { next } on && /^\|/ { print; next } on { exit }' \
    "$root/README.md")
if [ "$table" != "$expected" ]; then
    diff <(echo "$expected") <(echo "$table") || true
    echo "the README's table of builds is not scripts/check's list (above: < the script, > the README)"
    exit 1
fi
echo "the README lists the $(wc -l <<<"$expected") builds of scripts/check"
