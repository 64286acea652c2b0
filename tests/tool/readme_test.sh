#!/usr/bin/env bash
# readme_test.sh README TOOL: the README's tool block runs as it stands, from
# a clone whose build/demo/tools holds TOOL, and every command succeeds; the
# README leaves the rules of replacing files to the manual page; its first
# screen links each reader's section, and its links lead somewhere.
set -euo pipefail
readme=$(cd "$(dirname "$1")" && pwd)/$(basename "$1") tool=$2
clone=$(dirname "$readme")
manual=$clone/tools/zeltcrypt.1

# The rules of -o and --in-place are written once, in the manual, under
# those two options: the README points there and uses none of the words
# that stating them takes, so that the two cannot drift apart.
grep -q '^\\fB\\-o\\fR, \\fB\\-\\-output\\fR' "$manual" && grep -q '^\.B \\-\\-in\\-place$' "$manual" ||
    { echo "the manual has no entry for -o or --in-place"; exit 1; }
grep -q '\[zeltcrypt(1)\](tools/zeltcrypt.1) under `-o` and `--in-place`' "$readme" ||
    { echo "the README does not point to zeltcrypt(1) for the rules of replacing files"; exit 1; }
if grep -niE 'flock|LockFileEx|\block|hard link|symbolic link|temporary file|renam|fsync|synced|access list|swap' \
        "$readme"; then
    echo "the README states rules of replacing files (above); they are the manual's to state"
    exit 1
fi

# Every link within the README names a heading (as GitHub makes anchors of
# them), every link to a file names one of the clone's, and the first 40
# lines link the sections of C and C++, Python, .NET, the tool and Windows.
anchors=$(grep '^#' "$readme" | sed -E 's/^#+ //' | tr 'A-Z' 'a-z' | tr -cd 'a-z0-9 \n-' | tr ' ' '-')
for link in $(grep -oE '\]\(#[^)]*\)' "$readme" | sed -E 's/^\]\(#|\)$//g' | sort -u); do
    grep -qx -- "$link" <<<"$anchors" || { echo "the README links #$link, which no heading makes"; exit 1; }
done
for file in $(grep -oE '\]\([^)#:]+\)' "$readme" | sed -E 's/^\]\(|\)$//g' | sort -u); do
    [ -e "$clone/$file" ] || { echo "the README links $file, which the clone lacks"; exit 1; }
done
for section in hosts-in-c-and-c python net the-zeltcrypt-tool on-windows; do
    head -n 40 "$readme" | grep -q "(#$section)" || { echo "the README's first 40 lines do not link #$section"; exit 1; }
done

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/build/demo/tools"
ln -s "$tool" "$root/build/demo/tools/zeltcrypt"
awk '/^## The `zeltcrypt` tool/ { section = 1 } section && /^```sh$/ { block = 1; next }
     block && /^```$/ { exit } block { print }' "$readme" >"$root/block.sh"
[ -s "$root/block.sh" ] || { echo "no tool block in $readme"; exit 1; }
cd "$root"
bash -euo pipefail -x "$root/block.sh"
